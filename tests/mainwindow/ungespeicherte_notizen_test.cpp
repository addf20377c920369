// Notes a full disk refused stay in the notes box until they are stored: "Speichern", the
// change to another patient and the end of the program try again, and while they still fail
// the user is asked before the notes would be dropped. The data folder is a small tmpfs.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <cerrno>
#include <cstring>

#include "app/programmstart.h"
#include "fixtures/dateien.h"
#include "fixtures/start_harness.h"
#include "findings/patientendaten.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/richtextbox.h"
#include "support/frmError.h"

[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

using platform::MsgButtons;
using platform::MsgResult;

class UngespeicherteNotizen : public StartHarness {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHarness::SetUp());
    ASSERT_TRUE(QDir().mkpath(datenordner()));
    if (::mount("tmpfs", QFile::encodeName(datenordner()).constData(), "tmpfs", 0,
                "size=256k") != 0)
      GTEST_SKIP() << "no tmpfs mount: " << std::strerror(errno);
    gemountet_ = true;
    Satz a = satz("1", "Albers", "Anna");
    Satz b = satz("2", "Berger", "Bert");
    for (Satz* s : {&a, &b}) s->befund = befund({});
    schreibeTabellen(datenordner(), {a, b}, {a, b}, {a, b});
  }
  void TearDown() override {
    StartHarness::TearDown();
    if (gemountet_) ::umount2(QFile::encodeName(datenordner()).constData(), MNT_DETACH);
  }

  QString notizdatei_von(const char* nachname) const {
    return datenordner() + notizdateiname(nachname, "05", "03", "1960", "01", "02", "2010");
  }
  void fuelle_platte() {
    QFile f(datenordner() + "fueller");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(512, 'x');
    while (f.write(block) == block.size()) {
    }
  }
  void mache_platz() { ASSERT_TRUE(QFile::remove(datenordner() + "fueller")); }

  // The "Notizen" tab; then text typed at the caret and the "Kurzbefund" tab: the notes box
  // is left for a check box, no patient field.
  static void zeige_notizen(frmHaupt& f) {
    fokus(f.mstmenu->tabBar());
    f.mstmenu->setCurrentIndex(2);
    warte();
    ASSERT_EQ(QApplication::focusWidget(), f.txtnotizen);
  }
  static void notiere(frmHaupt& f, const QString& text) {
    for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
    reiter(f, 1);
  }
  // The same once the disk is full.
  void notiere_auf_voller_platte(frmHaupt& f, const QString& text) {
    ASSERT_NO_FATAL_FAILURE(zeige_notizen(f));
    ASSERT_NO_FATAL_FAILURE(fuelle_platte());
    melde_fehler([&] { notiere(f, text); });
    ASSERT_FALSE(fehler.isEmpty()) << "the full disk is reported";
  }
  static void reiter(frmHaupt& f, int i) {
    QTabBar* leiste = f.mstmenu->tabBar();
    klick(leiste, leiste->tabRect(i).center());
    warte();
  }
  // The patient's entry typed into the patient box, then Enter.
  static void waehle(frmHaupt& f, const QString& eintrag) {
    reiter(f, 0);
    fokus(f.cbopatienten);
    taste(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    taste(Qt::Key_Backspace);
    for (QChar c : eintrag) taste(0, Qt::NoModifier, QString(c));
    taste(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    warte();
  }
  // Error dialogs during one step are answered with OK and their texts kept; how many the
  // step brings is the write-backs' business.
  void melde_fehler(const std::function<void()>& schritt) {
    for (int i = 0; i < 6; ++i)
      dialoge.then([this](QDialog& d) {
        auto* e = qobject_cast<frmError*>(&d);
        ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
        fehler << e->txtMsg->toPlainText();
        e->cmdOK->click();
      });
    schritt();
    dialoge.steps.clear();
  }
  // The closing screen, closed by a key.
  static void schlussbild(QDialog& d) {
    QKeyEvent leer(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&d, &leer);
  }
  void schliesse(frmHaupt& f) {
    dialoge.then(schlussbild);
    f.close();
    warte();
  }
  QString box_text(frmHaupt& f) { return f.txtnotizen->text(); }

  QStringList fehler;
  bool gemountet_ = false;
};

const QString kGespeichert = QStringLiteral("Die Patienten- und Befunddaten sind gespeichert!");

// With room again the notes reach their file by "Speichern" (the focus on no patient field),
// by choosing another patient and by closing the window, each without a question.
TEST_F(UngespeicherteNotizen, AreStoredBySaveByTheChangeOfPatientAndAtTheEndOnceThereIsRoom) {
  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  const QString albers = notizdatei_von("Albers"), berger = notizdatei_von("Berger");

  ASSERT_NO_FATAL_FAILURE(notiere_auf_voller_platte(f, "Erste"));
  EXPECT_TRUE(fehler[0].contains("Datenträger voll: " + albers)) << fehler[0].toStdString();
  EXPECT_FALSE(dateiinhalt(albers).contains("Erste"));
  ASSERT_NO_FATAL_FAILURE(mache_platz());
  boxen.answer(MsgResult::OK);
  f.mnuspeichern->trigger();
  EXPECT_EQ(boxen.requests().back().text, kGespeichert);
  EXPECT_TRUE(dateiinhalt(albers).contains("Erste"));

  fehler.clear();
  ASSERT_NO_FATAL_FAILURE(notiere_auf_voller_platte(f, "Zweite"));
  ASSERT_NO_FATAL_FAILURE(mache_platz());
  waehle(f, "Berger, Bert");
  EXPECT_EQ(f.txt_nachname->text(), "Berger");
  EXPECT_TRUE(dateiinhalt(albers).contains("Erste") && dateiinhalt(albers).contains("Zweite"))
      << dateiinhalt(albers).constData();

  fehler.clear();
  ASSERT_NO_FATAL_FAILURE(notiere_auf_voller_platte(f, "Dritte"));
  ASSERT_NO_FATAL_FAILURE(mache_platz());
  schliesse(f);
  EXPECT_EQ(entladen_beendet, 1);
  EXPECT_TRUE(dateiinhalt(berger).contains("Dritte"));
  EXPECT_TRUE(dateiinhalt(albers).contains("Zweite"));
}

// While the disk stays full, choosing another patient, closing the window, making a new
// patient or a follow-up and choosing the data folder try once more and then ask. "Nein"
// keeps the patient, the window and the typed notes; "Ja" gives them up.
TEST_F(UngespeicherteNotizen, StillRefusedAreGivenUpOnlyWhenTheUserSaysSo) {
  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  const QString albers = notizdatei_von("Albers");
  ASSERT_NO_FATAL_FAILURE(zeige_notizen(f));
  notiere(f, "Alt");
  ASSERT_TRUE(dateiinhalt(albers).contains("Alt"));
  ASSERT_NO_FATAL_FAILURE(notiere_auf_voller_platte(f, "Neu"));
  size_t vorher = boxen.requests().size();

  struct Fall {
    const char* name;
    std::function<void()> tun;
    QString frage;
  };
  const QString grund = "Die Notizen sind nicht gespeichert: Die Datei " + albers +
                        " kann nicht geschrieben werden (der Datenträger ist voll).";
  const Fall faelle[] = {
      {"another patient", [&] { waehle(f, "Berger, Bert"); },
       grund + "\r\rWenn Sie jetzt einen anderen Patienten wählen, gehen die Notizen verloren.\r"
               "Trotzdem wechseln? Mit \"Nein\" bleiben Sie bei Albers, Anna und den Notizen."},
      {"closing", [&] { f.close(); },
       grund + "\r\rWenn Sie das Programm jetzt beenden, gehen die Notizen verloren.\r"
               "Trotzdem beenden? Mit \"Nein\" läuft das Programm weiter und die Notizen "
               "bleiben."},
      {"new patient", [&] { klick(f.cmd_neuer_patient); },
       grund + "\r\rWenn Sie jetzt einen neuen Patienten anlegen, gehen die Notizen verloren.\r"
               "Trotzdem einen neuen Patienten anlegen? Mit \"Nein\" bleiben Sie bei Albers, "
               "Anna und den Notizen."},
      {"follow-up", [&] { klick(f.cmd_folgeruntersuchung); },
       grund + "\r\rWenn Sie jetzt eine Folgeuntersuchung anlegen, gehen die Notizen "
               "verloren.\rTrotzdem eine Folgeuntersuchung anlegen? Mit \"Nein\" bleiben Sie "
               "bei Albers, Anna und den Notizen."},
      {"data folder", [&] { f.mnu_net_inst->trigger(); },
       grund + "\r\rWenn das Programm nach der Wahl des Datenordners beendet wird, gehen die "
               "Notizen verloren.\rTrotzdem fortfahren? Mit \"Nein\" bleiben Sie bei Albers, "
               "Anna und den Notizen."},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    fehler.clear();
    boxen.answer(MsgResult::No);
    melde_fehler(fall.tun);
    EXPECT_FALSE(fehler.isEmpty()) << "tried once more";
    ASSERT_EQ(boxen.requests().size(), vorher + 1) << "one question";
    const platform::MsgRequest& frage = boxen.requests().back();
    EXPECT_EQ(frage.text, fall.frage);
    EXPECT_EQ(frage.buttons, MsgButtons::YesNo);
    EXPECT_EQ(frage.icon, platform::MsgIcon::Exclamation);
    EXPECT_EQ(frage.defaultButton, 2);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(entladen_beendet, 0);
    EXPECT_EQ(f.txt_nachname->text(), "Albers");
    EXPECT_EQ(f.cbopatienten->currentText(), "Albers, Anna");
    EXPECT_TRUE(box_text(f).contains("Alt") && box_text(f).contains("Neu"))
        << box_text(f).toStdString();
    EXPECT_FALSE(dateiinhalt(albers).contains("Neu"));
    vorher = boxen.requests().size();
  }

  // Given up for another patient: Berger is shown, Albers' file keeps what it held.
  boxen.answer(MsgResult::Yes);
  melde_fehler([&] { waehle(f, "Berger, Bert"); });
  EXPECT_EQ(f.txt_nachname->text(), "Berger");
  EXPECT_FALSE(box_text(f).contains("Neu"));
  EXPECT_TRUE(dateiinhalt(albers).contains("Alt"));
  EXPECT_FALSE(dateiinhalt(albers).contains("Neu"));

  // "Beenden" tries once more and names the notes in its own question; its OK ends the
  // program without another question.
  ASSERT_NO_FATAL_FAILURE(mache_platz());
  ASSERT_NO_FATAL_FAILURE(notiere_auf_voller_platte(f, "Bert"));
  fehler.clear();
  dialoge.then([this](QDialog& d) {
    auto* e = qobject_cast<frmError*>(&d);
    ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
    fehler << e->txtMsg->toPlainText();
    e->cmdOK->click();
  });
  dialoge.then(schlussbild);
  boxen.answer(MsgResult::OK);
  vorher = boxen.requests().size();
  f.mnuFileExit->trigger();
  warte();
  EXPECT_EQ(fehler.size(), 1);
  ASSERT_EQ(boxen.requests().size(), vorher + 1);
  EXPECT_TRUE(boxen.requests().back().text.startsWith("Die Notizen sind nicht gespeichert: "));
  EXPECT_TRUE(boxen.requests().back().text.endsWith("\rWirklich das Programm beenden?"));
  EXPECT_EQ(entladen_beendet, 1);
}

// Notes whose file already holds them, and an empty notes box of a patient without a file,
// lose nothing when the full disk refuses to write them again: the change of patient goes on
// without a question, and "Beenden" names no notes.
TEST_F(UngespeicherteNotizen, NotesTheFileHoldsAndAnEmptyBoxWithoutAFileAskNothing) {
  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  const QString albers = notizdatei_von("Albers"), berger = notizdatei_von("Berger");
  ASSERT_NO_FATAL_FAILURE(zeige_notizen(f));
  notiere(f, "Alt");
  ASSERT_TRUE(dateiinhalt(albers).contains("Alt"));
  reiter(f, 0);
  ASSERT_NO_FATAL_FAILURE(fuelle_platte());
  const size_t vorher = boxen.requests().size();

  melde_fehler([&] {
    fokus(f.txt_strasse);
    fokus(f.cmd_neuer_patient);
  });
  EXPECT_FALSE(fehler.isEmpty()) << "the notes were written again and refused";
  melde_fehler([&] { waehle(f, "Berger, Bert"); });
  EXPECT_EQ(boxen.requests().size(), vorher);
  EXPECT_EQ(f.txt_nachname->text(), "Berger");

  ASSERT_FALSE(QFile::exists(berger));
  fehler.clear();
  melde_fehler([&] {
    fokus(f.txt_strasse);
    fokus(f.cmd_neuer_patient);
  });
  EXPECT_FALSE(fehler.isEmpty()) << "the empty notes were tried and refused";
  boxen.answer(MsgResult::Cancel);
  melde_fehler([&] { f.mnuFileExit->trigger(); });
  ASSERT_EQ(boxen.requests().size(), vorher + 1);
  EXPECT_FALSE(boxen.requests().back().text.contains("Notizen"))
      << boxen.requests().back().text.toStdString();
  EXPECT_EQ(entladen_beendet, 0);
  ASSERT_NO_FATAL_FAILURE(mache_platz());  // the window's end writes the tables
}

}  // namespace
