// The main window's menu entries and command buttons.
#include "mainwindow/menues.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "datastore/DB_Interface.h"
#include "datastore/frmDatenbankpfad.h"
#include "datastore/frmloesch_semaphore.h"
#include "findings/hilfe.h"
#include "fixtures/gui_harness.h"
#include "fixtures/platform_doubles.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmSplash.h"
#include "mainwindow/frmende.h"
#include "mainwindow/hauptform_laden.h"
#include "platform/richtextbox.h"
#include "platform/url_opener.h"
#include "platform/video.h"

namespace {

using platform::MsgResult;

// Menu and button tests with a single patient, Albers. The print dialog and program end are
// replaced by hooks that write into protokoll. The codec probe always reports a codec, so no codec
// notice interrupts a load.
class MenuesTest : public GuiHarness {
 protected:
  void SetUp() override {
    GuiHarness::SetUp();
    Satz s;
    s.datnummer = "1";
    s.nachname = "Albers";
    s.vorname = "Jan";
    schreibeTabellen({s});
    oeffneTabellen();
    setze_druckdialog([this](bool modal) { protokoll << (modal ? "Druck modal" : "Druck"); });
    setze_programmende_nach_entladen([this] { protokoll << "Programmende"; });
    platform::setCodecProbe([] { return true; });
  }
  void TearDown() override {
    setze_druckdialog({});
    setze_programmende_nach_entladen({});
    platform::setCodecProbe({});
    setze_hilfe_zurueck();
    GuiHarness::TearDown();
  }

  // All three table files joined, for a single byte comparison.
  QByteArray alleTabellen() const {
    return bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");
  }
  void legeAn(const QString& datei) {
    QFile f(programmordner() + QLatin1Char('/') + datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }

  QStringList protokoll;
};

// Speichern only reports. Whether writing is allowed decides between the success box and the lock
// message, and neither case changes a table byte.
TEST_F(MenuesTest, SpeichernOnlyTellsAndWritesNothing) {
  frmHaupt* f = zeigeFenster();
  const QByteArray vorher = alleTabellen();
  struct Fall {
    bool schreiben;
    const char* text;
    platform::MsgIcon icon;
  };
  const Fall faelle[] = {
      {true, "Die Patienten- und Befunddaten sind gespeichert!", platform::MsgIcon::Information},
      // Another copy holds the lock: nothing typed here has been stored, so no success.
      {false,
       "Die Datenbanken sind gesperrt, bitte beenden Sie erst die weitere Instanz. Speichern "
       "neuer Werte ist nicht möglich.",
       platform::MsgIcon::Exclamation}};
  for (const Fall& fall : faelle) {
    erlaubeSchreiben(fall.schreiben);
    boxen.answer(MsgResult::OK);
    f->mnuspeichern->trigger();
    const auto& box = boxen.requests().back();
    EXPECT_EQ(box.text, fall.text);
    EXPECT_EQ(box.title, "Daten speichern");
    EXPECT_EQ(box.icon, fall.icon);
    EXPECT_EQ(box.buttons, platform::MsgButtons::OK);
    EXPECT_TRUE(alleTabellen() == vorher);
  }
}

// Cancel must leave the window visible, with no closing screen and no program end. Only OK goes on
// to the closing screen and then the program end.
TEST_F(MenuesTest, BeendenAsksAndOnlyOkEndsTheProgram) {
  legeAn("temp14.avi");
  frmHaupt* f = zeigeFenster();

  boxen.answer(MsgResult::Cancel);
  f->mnuFileExit->trigger();
  ASSERT_EQ(boxen.requests().size(), 1u);
  const auto& box = boxen.requests()[0];
  EXPECT_EQ(box.text, "Die Daten sind gesichert.\rWirklich das Programm beenden?");
  EXPECT_EQ(box.title, "Programm beenden");
  EXPECT_EQ(box.icon, platform::MsgIcon::Question);
  EXPECT_EQ(box.buttons, platform::MsgButtons::OKCancel);
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(protokoll.isEmpty());
  EXPECT_TRUE(dialoge.titles.isEmpty());

  // Without the lock nothing was stored: the question does not claim it.
  erlaubeSchreiben(false);
  boxen.answer(MsgResult::Cancel);
  f->mnuFileExit->trigger();
  EXPECT_EQ(boxen.requests().back().text, "Wirklich das Programm beenden?");
  erlaubeSchreiben(true);

  boxen.answer(MsgResult::OK);
  dialoge.then([this](QDialog& d) {
    protokoll << "Schlussbild";
    EXPECT_EQ(&d, frmende::geladen());
    QKeyEvent taste(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&d, &taste);
  });
  f->mnuFileExit->trigger();
  EXPECT_EQ(protokoll, QStringList({"Schlussbild", "Programmende"}));
}

// The print button on tab 1 and the one on tab 2 both open the print dialog modally. The menu
// entry opens it modelessly.
TEST_F(MenuesTest, PrintButtonsAreModalTheMenuEntryModeless) {
  frmHaupt* f = zeigeFenster();
  f->mstmenu->setCurrentIndex(1);
  klick(f->cmdprint[0]);
  f->mstmenu->setCurrentIndex(2);
  klick(f->cmdprint[1]);
  f->mnudrucken->trigger();
  EXPECT_EQ(protokoll, QStringList({"Druck modal", "Druck modal", "Druck"}));

  // Without a print dialog the entries do nothing.
  setze_druckdialog({});
  f->mnudrucken->trigger();
  f->cmdprint_Click(0);
  EXPECT_EQ(protokoll.size(), 3);
}

TEST_F(MenuesTest, HilfeShowsTheOverviewOnTheHelpTab) {
  // The help text file is copied from the build's program folder beside the program under test,
  // because the help tab reads it from there.
  ASSERT_TRUE(QFile::copy(QStringLiteral(TRELVANO_PROGRAM_DIR "/hilfe_texte.rtf"),
                          programmordner() + "/hilfe_texte.rtf"));
  legeAn("temp13.avi");
  frmHaupt* f = lade_hauptform();
  f->show();
  warte();
  ASSERT_EQ(f->mstmenu->currentIndex(), 0);
  // Help topic "SSTAB" leads to help point 13 on tab 3. The next button reads "Nächster >", and
  // wird_gefuellt is false again once the tab is filled.
  hilfethema = QStringLiteral("SSTAB");
  f->mnuHelpContents->trigger();
  EXPECT_EQ(f->mstmenu->currentIndex(), 3);
  EXPECT_EQ(aktueller_hilfepunkt, 13);
  EXPECT_TRUE(f->rtfhilfetext->text().startsWith("Trelvano erfasst"));
  EXPECT_EQ(f->cmdweiter->text(), "Nächster >");
  EXPECT_FALSE(wird_gefuellt);
}

TEST_F(MenuesTest, OnlineUpdatesWarnsBeforeTheWebPage) {
  frmHaupt* f = zeigeFenster();
  platform::RecordingUrlOpener oeffner;
  platform::setUrlOpener(&oeffner);
  // Cancel on the first warning opens nothing. OK on the second opens the maker's page once. The
  // opener is unset before the checks, so the harness is not left pointing at this local object.
  boxen.answer(MsgResult::Cancel).answer(MsgResult::OK);
  f->mnuupdate->trigger();
  EXPECT_TRUE(oeffner.links.isEmpty());
  f->mnuupdate->trigger();
  platform::setUrlOpener(nullptr);
  ASSERT_EQ(boxen.requests().size(), 2u);
  EXPECT_EQ(boxen.requests()[0].title, "Achtung");
  EXPECT_TRUE(boxen.requests()[0].text.startsWith("Achtung! Aus Datenschutzgründen"));
  EXPECT_EQ(oeffner.links, QStringList({herstellerseite}));
}

TEST_F(MenuesTest, InfoShowsTheInfoBoxUntilItsOk) {
  frmHaupt* f = zeigeFenster();
  bool mitOk = false;
  // Press OK once the box stands with its button (its load lets events run first).
  QTimer drueck;
  drueck.setInterval(20);
  QObject::connect(&drueck, &QTimer::timeout, [&] {
    frmSplash* s = frmSplash::geladen();
    if (!s || !s->isVisible() || s->cmdOK->isHidden()) return;
    drueck.stop();
    mitOk = true;
    s->cmdOK_Click();
  });
  drueck.start();
  QElapsedTimer dauer;
  dauer.start();
  f->mnuHelpAbout->trigger();
  EXPECT_TRUE(mitOk);
  // An upper bound on how long the box stood, in milliseconds.
  EXPECT_LT(dauer.elapsed(), 4000);
  EXPECT_EQ(frmSplash::geladen(), nullptr);
}

TEST_F(MenuesTest, DataFolderAndLockDialogsOpenOnlyAfterTheWarning) {
  frmHaupt* f = zeigeFenster();
  // No to the first warning opens nothing. Yes opens the path dialog, modeless. The third Yes
  // answers the warning before the lock-file dialog.
  boxen.answer(MsgResult::No).answer(MsgResult::Yes).answer(MsgResult::Yes);
  f->mnu_net_inst->trigger();
  EXPECT_EQ(frmDatenbankpfad::geladen(), nullptr);
  f->mnu_net_inst->trigger();
  ASSERT_NE(frmDatenbankpfad::geladen(), nullptr);
  EXPECT_TRUE(frmDatenbankpfad::geladen()->isVisible());
  EXPECT_FALSE(frmDatenbankpfad::geladen()->isModal());
  f->cmd2_Click();
  ASSERT_NE(frmloesch_semaphore::geladen(), nullptr);
  EXPECT_TRUE(frmloesch_semaphore::geladen()->isVisible());
  ASSERT_EQ(boxen.requests().size(), 3u);
  for (const auto& r : boxen.requests()) {
    EXPECT_EQ(r.title, "Datenbankpfad andern");
    EXPECT_EQ(r.defaultButton, 2);
  }
  // Both dialogs are modeless and stay loaded, so they are unloaded here, before the next test.
  frmDatenbankpfad::entladen();
  frmloesch_semaphore::entladen();
}

}  // namespace
