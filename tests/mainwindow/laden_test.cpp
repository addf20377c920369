// The main window's load, resize and unload handlers and its time-point list.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "datastore/semaphore.h"
#include "findings/hilfe.h"
#include "fixtures/gui_harness.h"
#include "mainwindow/frmDIVX.h"
#include "mainwindow/frmende.h"
#include "mainwindow/hauptform.h"
#include "mainwindow/hauptform_laden.h"
#include "platform/video.h"
#include "support/frmError.h"

namespace {

// Fixture for loading and unloading the main window. SetUp installs a codec probe, a program-end
// hook that only writes "Programmende" into protokoll, and an empty temp14.avi beside the program.
// TearDown removes these hooks, so no later test calls into this fixture's protokoll after it is
// gone.
class LadenTest : public GuiHarness {
 protected:
  void SetUp() override {
    GuiHarness::SetUp();
    // The probe reads codecDa each time it is called, so a test can set codecDa to false after
    // SetUp and the next load sees it.
    platform::setCodecProbe([] { return codecDa; });
    // codecDa is static and outlives each test, so it must be set back to true here; otherwise a
    // test that cleared it would change every test after it.
    codecDa = true;
    setze_programmende_nach_entladen([this] { protokoll << "Programmende"; });
    // Only the file's presence matters: legeAn opens it for writing and leaves it empty.
    legeAn("temp14.avi");
  }
  void TearDown() override {
    // A test that fails between taking and releasing the lock would otherwise leave it held for
    // the next test.
    if (semaphore_gesetzt) loesche_semaphore();
    setze_programmende_nach_entladen({});
    platform::setCodecProbe({});
    // The codec notice may still be loaded after a test that showed it, and its static instance
    // would carry over.
    frmDIVX::entladen();
    GuiHarness::TearDown();
  }

  // The file is created, or truncated, and then closed when f goes out of scope. ASSERT_TRUE in a
  // void helper leaves only this helper, not the calling test.
  void legeAn(const QString& datei) {
    QFile f(programmordner() + QLatin1Char('/') + datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }

  // The closing screen is answered by a key, as a user would end it.
  void schliesseSchlussbildMitTaste(bool mitSperre = false) {
    // The handler runs when the closing screen is shown. At that moment the lock must still be
    // held exactly when mitSperre is true, so releasing it earlier is caught here. A space key
    // press then ends the screen.
    dialoge.then([this, mitSperre](QDialog& d) {
      protokoll << "Schlussbild";
      EXPECT_EQ(&d, frmende::geladen());
      EXPECT_EQ(d.parentWidget(), fhauptform);
      EXPECT_EQ(semaphore_gesetzt, mitSperre) << "lock released before the closing screen";
      QKeyEvent taste(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
      QApplication::sendEvent(&d, &taste);
    });
  }

  // static inline so that the probe lambda in SetUp can read it without capturing this.
  static inline bool codecDa = true;
  QStringList protokoll;
};

// Before Form_Load the window is shown, moved to (200,150), and img_vm3 has a frame. The load must
// hide it, move it to (0,0) and clear the frames on all four images.
TEST_F(LadenTest, LoadFillsTheListsAndLeavesTheWindowHiddenAtTheTopLeft) {
  uhr.set(QDateTime(QDate(2031, 6, 1), QTime(9, 0)));
  frmHaupt* f = erzeuge_hauptform();
  f->move(200, 150);
  frmHaupt::setze_rahmen(f->img_vm3, true);
  f->show();
  f->Form_Load();

  EXPECT_TRUE(f->isHidden());
  EXPECT_EQ(f->pos(), QPoint(0, 0));
  EXPECT_FALSE(wird_gefuellt);
  EXPECT_EQ(eintraege(f->cbohilfewahl), hilfethemen());
  EXPECT_EQ(f->cbohilfewahl->currentIndex(), -1);
  EXPECT_EQ(f->cbohilfewahl->currentText(), "Bitte wählen Sie...");
  QStringList zeitpunkte;
  // The time-point list holds the sixteen entries "0" to "15".
  for (int i = 0; i <= 15; ++i) zeitpunkte << QString::number(i);
  EXPECT_EQ(eintraege(f->lstzeitpunkt), zeitpunkte);
  EXPECT_EQ(f->lstzeitpunkt->currentRow(), 0);
  for (QLabel* bild : {f->img_vm1, f->img_vm2, f->img_vm3, f->img_vm4})
    EXPECT_FALSE(frmHaupt::hat_rahmen(bild)) << bild->objectName().toStdString();

  // Year lists up to the clock's year, each with its leading blank; the texts stay.
  const QStringList geburt = eintraege(f->cbo_geb_jahr);
  // The clock stands at 2031, so the birth years run from 1904 to 2031: 2031 − 1904 + 1 = 128
  // entries. " 1975" is at index 71.
  ASSERT_EQ(geburt.size(), 2031 - 1904 + 1);
  EXPECT_EQ(geburt.front(), " 1904");
  EXPECT_EQ(geburt[1975 - 1904], " 1975");
  EXPECT_EQ(geburt.back(), " 2031");
  const QStringList untersuchung = eintraege(f->cbo_unt_jahr);
  ASSERT_EQ(untersuchung.size(), 2031 - 2004 + 1);
  EXPECT_EQ(untersuchung.front(), " 2004");
  EXPECT_EQ(untersuchung.back(), " 2031");
  // Each list entry carries a leading blank, but the preset texts "1959" and "2004" are shown
  // without one.
  EXPECT_EQ(f->cbo_geb_jahr->currentText(), "1959");
  EXPECT_EQ(f->cbo_unt_jahr->currentText(), "2004");
  for (QComboBox* monat : {f->cbo_geb_monat, f->cbo_unt_monat}) {
    EXPECT_EQ(eintraege(monat), monate());
    EXPECT_EQ(monat->currentText(), "01");
  }
  for (QComboBox* tag : {f->cbo_geb_tag, f->cbo_unt_tag}) {
    EXPECT_EQ(eintraege(tag), tage());
    EXPECT_EQ(tag->currentText(), "01");
  }
}

// The same window is loaded twice. Only the second load, after VDDS_status.ini has been created,
// finds the marker and checks the box.
TEST_F(LadenTest, TheVddsEntryIsCheckedExactlyWhenTheMarkerFileStandsBesideTheProgram) {
  frmHaupt* f = lade_hauptform();
  EXPECT_FALSE(f->vdds_schnittstelle->isChecked());
  legeAn("VDDS_status.ini");
  f = lade_hauptform();
  EXPECT_TRUE(f->vdds_schnittstelle->isChecked());
}

// With no codec the notice has no parent, and it appears while the main window is still hidden.
// Checking "chkdiesenhinweise" and pressing No stops the notice on later loads.
TEST_F(LadenTest, TheCodecNoticeComesBeforeTheWindowIsShownAndOnlyWhileNeeded) {
  codecDa = false;
  bool fensterVerborgen = false;
  dialoge.then([&](QDialog& d) {
    ASSERT_EQ(&d, frmDIVX::geladen());
    EXPECT_EQ(d.parentWidget(), nullptr);
    fensterVerborgen = fhauptform->isHidden();
    frmDIVX::geladen()->chkdiesenhinweise->setChecked(true);
    frmDIVX::geladen()->cmdnein->click();
  });
  lade_hauptform();
  EXPECT_EQ(dialoge.titles, QStringList({"DIVX installiert?"}));
  EXPECT_TRUE(fensterVerborgen);
  // Lets the events queued by the closed notice run before the next load.
  warte();
  // "nowarning.txt" now stands beside the program: the next load shows no notice.
  lade_hauptform();
  EXPECT_EQ(dialoge.titles.size(), 1);
}

// Sizes are in twips at 15 per pixel. The window frame is added back, so the outer frame gets
// exactly the dragged size. Example: 17010×6000 twips is 1134×400 px; only the width is capped, to
// 1024 px = 15360 twips. 3000×11400 keeps its width, and its height is capped at 740 px = 11100
// twips.
TEST_F(LadenTest, SizeCapsOnWidthAndHeight) {
  frmHaupt* f = zeigeFenster();
  struct Fall {
    QSize gezogen, danach;  // twips
  } faelle[] = {
      {{16005, 12000}, {15360, 11100}},
      {{12000, 8010}, {12000, 8010}},
      {{15360, 11100}, {15360, 11100}},
      {{17010, 6000}, {15360, 6000}},
      {{3000, 11400}, {3000, 11100}},
  };
  for (const Fall& c : faelle) {
    SCOPED_TRACE(testing::Message() << c.gezogen.width() << "x" << c.gezogen.height());
    // The frame size is the difference between the outer frame and the client size. Subtracting it
    // makes the frame, and not the client area, match the case.
    const QSize rand = f->frameGeometry().size() - f->size();
    f->resize(c.gezogen / 15 - rand);
    warte();
    EXPECT_EQ(f->frameGeometry().size() * 15, c.danach);
  }
}

// The program-end hook records two things at the moment it runs: whether the lock is released
// everywhere, and whether the unrelated top-level window is still visible. The closing screen runs
// first and sees the lock still held.
TEST_F(LadenTest, ClosingShowsTheClosingScreenReleasesTheLockClosesTheOtherWindowsAndEnds) {
  frmHaupt* f = zeigeFenster();
  ASSERT_TRUE(setze_semaphore());
  QWidget anderes;
  anderes.setWindowTitle("Praxisdaten");
  anderes.show();
  bool sperreFrei = false, anderesOffen = true;
  setze_programmende_nach_entladen([&] {
    protokoll << "Programmende";
    sperreFrei = !semaphore_gesetzt && !semaphore_belegt();
    anderesOffen = anderes.isVisible();
  });
  schliesseSchlussbildMitTaste(true);
  EXPECT_TRUE(f->close());
  EXPECT_EQ(protokoll, QStringList({"Schlussbild", "Programmende"}));
  EXPECT_TRUE(sperreFrei);
  EXPECT_FALSE(anderesOffen);
  EXPECT_TRUE(f->isHidden());
  EXPECT_EQ(frmende::geladen(), nullptr);
  // Closing again does not unload again.
  EXPECT_TRUE(f->close());
  EXPECT_EQ(protokoll.size(), 2);
}

// The first dialog, the closing screen, throws runtime error 5. The second dialog must be the
// error report. The program must still end and the lock must still be released.
TEST_F(LadenTest, AFailingStepIsReportedAndTheProgramStillEnds) {
  frmHaupt* f = zeigeFenster();
  ASSERT_TRUE(setze_semaphore());
  QString bericht;
  dialoge.then([](QDialog&) { throw platform::RuntimeError(5); })
      .then([&](QDialog& d) {
        auto* e = qobject_cast<frmError*>(&d);
        ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
        bericht = e->Details();
        e->cmdOK->click();
      });
  f->close();
  EXPECT_EQ(protokoll, QStringList({"Programmende"}));
  EXPECT_TRUE(bericht.startsWith("Error 5: ")) << bericht.toStdString();
  // The report names the form and Form_Unload as the place of the error.
  EXPECT_TRUE(bericht.contains("Procedure: Error in frmHaupt: Sub Form_Unload\r\n"));
  EXPECT_FALSE(semaphore_gesetzt);
}

// The surname is typed over with "Neu" and focus never leaves the box. Closing must still write
// the edit to person.fct.
TEST_F(LadenTest, AnEditTypedJustBeforeClosingIsOnDisk) {
  Satz satz;
  satz.datnummer = "1";
  satz.nachname = "Alt";
  satz.vorname = "Anna";
  schreibeTabellen({satz});
  oeffneTabellen();
  frmHaupt* f = zeigeFenster();
  f->txt_vorname->setText("Anna");
  fokus(f->txt_nachname);
  f->txt_nachname->selectAll();
  for (const char* c : {"N", "e", "u"}) taste(Qt::Key_A, Qt::NoModifier, c);
  ASSERT_EQ(f->txt_nachname->text(), "Neu");
  schliesseSchlussbildMitTaste();
  f->close();
  EXPECT_EQ(protokoll, QStringList({"Schlussbild", "Programmende"}));
  EXPECT_EQ(lies("person.fct")[0]["NACHNAME"], "Neu");
}

// LostFocus and Scroll with the row still at 0 must leave person.fct byte-identical. A changed row
// is written as SERNR, and the patient box label shows it with two digits: row 3 becomes "(03)".
TEST_F(LadenTest, TimePointListStoresADifferentTimePointOnly) {
  Satz satz;
  satz.datnummer = "1";
  satz.nachname = "Berg";
  satz.vorname = "Bea";
  schreibeTabellen({satz});
  oeffneTabellen();
  frmHaupt* f = lade_hauptform();
  const QByteArray vorher = bytes("person.fct");
  f->lstzeitpunkt_LostFocus();
  f->lstzeitpunkt_Scroll();
  EXPECT_EQ(bytes("person.fct"), vorher) << "same time point: nothing written";

  f->lstzeitpunkt->setCurrentRow(3);
  f->lstzeitpunkt_LostFocus();
  EXPECT_EQ(lies("person.fct")[0]["SERNR"], "3");
  EXPECT_EQ(f->cbopatienten->currentText(), "Berg, Bea (03)");

  f->lstzeitpunkt->setCurrentRow(12);
  f->lstzeitpunkt_Scroll();
  EXPECT_EQ(lies("person.fct")[0]["SERNR"], "12");
  EXPECT_EQ(f->cbopatienten->currentText(), "Berg, Bea (12)");
}

}  // namespace
