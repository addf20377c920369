// Notes a full disk refused stay in the notes box until they are stored: "Speichern", the
// change to another patient and the end of the program try again, and while they still fail
// the user is asked before the notes would be dropped. The data folder is a small tmpfs.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

#include "app/programmstart.h"
#include "app/uebergabe.h"
#include "fixtures/dateien.h"
#include "fixtures/kopie_prozess.h"
#include "fixtures/start_harness.h"
#include "findings/patientendaten.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/instance.h"
#include "platform/richtextbox.h"
#include "support/cIniFile.h"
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

// The practice program hands a patient to this running copy (a real later start of the
// program) while the notes of the patient shown could not be stored.
class UebergabeBeiVollerPlatte : public UngespeicherteNotizen {
 protected:
  void SetUp() override {
    ASSERT_TRUE(laufzeit.isValid());
    ::chmod(QFile::encodeName(laufzeit.path()).constData(), 0700);
    hatte_laufzeit = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    alte_laufzeit = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(laufzeit.path()));
    ASSERT_NO_FATAL_FAILURE(UngespeicherteNotizen::SetUp());
    if (IsSkipped()) return;
    platform::setPreviousInstanceProbe({});  // the real instance lock
    programm = programmordner() + "/trelvano";
    ASSERT_TRUE(QFile::copy(QStringLiteral(TRELVANO_EXE), programm));
    QFile::setPermissions(programm, QFile::permissions(programm) | QFile::ExeOwner);
    Satz a = satz("1", "Albers", "Anna");
    a.patnr = "100";
    Satz b = satz("2", "Berger", "Bert");
    b.patnr = "200";
    for (Satz* s : {&a, &b}) s->befund = befund({});
    schreibeTabellen(datenordner(), {a, b}, {a, b}, {a, b});
  }
  void TearDown() override {
    setze_uebergaben_zurueck();
    platform::releaseInstanceLock();
    UngespeicherteNotizen::TearDown();
    if (hatte_laufzeit)
      qputenv("XDG_RUNTIME_DIR", alte_laufzeit);
    else
      qunsetenv("XDG_RUNTIME_DIR");
  }

  // A patient file beside the program folder, off the full disk.
  QString patientendatei(const QString& name, const QByteArray& patid, const QByteArray& nachname,
                         const QByteArray& vorname) {
    const QString pfad = QDir::cleanPath(programmordner() + "/../" + name);
    EXPECT_TRUE(schreibe_dateiinhalt(
        pfad, "[Patient]\r\nPATID=" + patid + "\r\nLASTNAME=" + nachname + "\r\nFIRSTNAME=" +
                  vorname + "\r\nBIRTHDAY=19600305\r\n"));
    return pfad;
  }
  static QString quittung(const QString& datei) {
    cIniFile ini;
    ini.setPath(datei);
    ini.setSection(QStringLiteral("Patient"));
    ini.setDefault(QString());
    ini.setKey(QStringLiteral("READY"));
    const QString ready = ini.Value();
    ini.setKey(QStringLiteral("ERRORLEVEL"));
    return ready.isEmpty() ? QString()
                           : QStringLiteral("READY=%1 ERRORLEVEL=%2").arg(ready, ini.Value());
  }
  // The later start with this file; the running copy's events go on until it has answered.
  void uebergib(const QString& datei) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", laufzeit.path());
    env.insert("XDG_CONFIG_HOME", einstellungen.path() + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programm, {datei});
    ASSERT_TRUE(p.waitForStarted(10000));
    QElapsedTimer uhr;
    uhr.start();
    while ((p.state() != QProcess::NotRunning || quittung(datei).isEmpty()) &&
           uhr.elapsed() < 20000) {
      warte(20);
      p.waitForFinished(20);
    }
    EXPECT_EQ(p.state(), QProcess::NotRunning) << p.readAll().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
  }

  QTemporaryDir laufzeit;
  bool hatte_laufzeit = false;
  QByteArray alte_laufzeit;
  QString programm;
};

// The hand-over tries the notes once more, then asks. "Nein" keeps the patient and the notes,
// stores nothing of the handed-over patient and tells the practice program; "Ja" gives them
// up. With room the notes are stored and nothing is asked.
TEST_F(UebergabeBeiVollerPlatte, TriesTheNotesAgainAndAsksBeforeTheyAreDropped) {
  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  const QString albers = notizdatei_von("Albers"), berger = notizdatei_von("Berger");
  ASSERT_NO_FATAL_FAILURE(notiere_auf_voller_platte(f, "Neu"));
  const QByteArray tabellen = bytes("person.fct") + bytes("cmddat1.fct");
  size_t vorher = boxen.requests().size();

  const QString mueller = patientendatei("mueller.ini", "4712", "M\xFCller", "Hans");
  fehler.clear();
  boxen.answer(MsgResult::No);
  melde_fehler([&] { uebergib(mueller); });
  EXPECT_FALSE(fehler.isEmpty()) << "tried once more";
  EXPECT_EQ(quittung(mueller), "READY=1 ERRORLEVEL=1");
  ASSERT_EQ(boxen.requests().size(), vorher + 1);
  const platform::MsgRequest& frage = boxen.requests().back();
  EXPECT_EQ(frage.text,
            "Die Notizen sind nicht gespeichert: Die Datei " + albers +
                " kann nicht geschrieben werden (der Datenträger ist voll).\r\r"
                "Das Praxisprogramm übergibt den Patienten Müller, Hans (Nr. 4712). Wenn Sie "
                "ihn jetzt übernehmen, gehen die Notizen verloren.\r"
                "Trotzdem übernehmen? Mit \"Nein\" bleiben Sie bei Albers, Anna und den "
                "Notizen, der übergebene Patient wird nicht übernommen.");
  EXPECT_EQ(frage.buttons, MsgButtons::YesNo);
  EXPECT_EQ(frage.defaultButton, 2);
  EXPECT_EQ(f.txt_nachname->text(), "Albers");
  EXPECT_EQ(f.cbopatienten->currentText(), "Albers, Anna");
  EXPECT_TRUE(box_text(f).contains("Neu"));
  EXPECT_EQ(bytes("person.fct") + bytes("cmddat1.fct"), tabellen) << "Müller not stored";

  // "Ja": Berger, who is there, is shown; Albers' file has what it had.
  const QString bert = patientendatei("berger.ini", "200", "Berger", "Bert");
  vorher = boxen.requests().size();
  boxen.answer(MsgResult::Yes);
  melde_fehler([&] { uebergib(bert); });
  EXPECT_EQ(quittung(bert), "READY=1 ERRORLEVEL=0");
  EXPECT_EQ(boxen.requests().size(), vorher + 1);
  EXPECT_EQ(f.txt_nachname->text(), "Berger");
  EXPECT_FALSE(box_text(f).contains("Neu"));
  EXPECT_FALSE(dateiinhalt(albers).contains("Neu"));

  // With room again: Berger's notes refused a moment ago are stored by the hand-over itself,
  // without a question.
  ASSERT_NO_FATAL_FAILURE(mache_platz());
  fokus(f.mstmenu->tabBar());
  ASSERT_NO_FATAL_FAILURE(notiere_auf_voller_platte(f, "Bert"));
  ASSERT_NO_FATAL_FAILURE(mache_platz());
  const QString anna = patientendatei("albers.ini", "100", "Albers", "Anna");
  vorher = boxen.requests().size();
  fehler.clear();
  melde_fehler([&] { uebergib(anna); });
  EXPECT_TRUE(fehler.isEmpty()) << fehler.join("|").toStdString();
  EXPECT_EQ(quittung(anna), "READY=1 ERRORLEVEL=0");
  EXPECT_EQ(boxen.requests().size(), vorher) << boxen.requests().back().text.toStdString();
  EXPECT_EQ(f.txt_nachname->text(), "Albers");
  EXPECT_TRUE(dateiinhalt(berger).contains("Bert"));
}

// A typed date the write-back refuses stops the hand-over as the other refusals do: the
// practice program gets its answer, the user the reason, and the window stays.
TEST_F(UebergabeBeiVollerPlatte, ARefusedTypedDateRefusesTheHandOver) {
  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  reiter(f, 0);
  fokus(f.cbo_geb_jahr);
  f.cbo_geb_jahr->lineEdit()->selectAll();
  taste(0, Qt::NoModifier, QStringLiteral("7"));
  const size_t vorher = boxen.requests().size();
  boxen.answer(MsgResult::OK);
  boxen.answer(MsgResult::OK);
  const QString mueller = patientendatei("mueller.ini", "4712", "M\xFCller", "Hans");
  uebergib(mueller);
  EXPECT_EQ(quittung(mueller), "READY=1 ERRORLEVEL=1");
  ASSERT_EQ(boxen.requests().size(), vorher + 2);
  EXPECT_TRUE(boxen.requests()[vorher].text.contains("ist kein vollständiges Jahr"))
      << boxen.requests()[vorher].text.toStdString();
  EXPECT_EQ(boxen.requests()[vorher + 1].text,
            "Ein eingegebenes Datum ist ungültig, deshalb kann der übergebene Patient "
            "Müller, Hans (Nr. 4712) nicht übernommen werden.");
  EXPECT_EQ(f.txt_nachname->text(), "Albers");
  EXPECT_EQ(lies("person.fct").size(), 2u) << "Müller not stored";
}

// Another copy changes the tables while notes here wait to be stored; opening the patient
// list then reads the set again. Its message, with the other copy's commands (made with the
// lock, after this copy's lock file went as a copy tool or a restore removes it).
class WiederEingelesen : public UngespeicherteNotizen {
 protected:
  QString lies_neu_nach(frmHaupt& f, const QStringList& befehle,
                        const std::function<void()>& auch = {}) {
    EXPECT_NO_FATAL_FAILURE(notiere_auf_voller_platte(f, "Neu"));
    EXPECT_NO_FATAL_FAILURE(mache_platz());
    EXPECT_TRUE(QFile::remove(datenordner() + "sem.fct"));
    {
      KopieProzess b(QStringLiteral(ZWEITE_KOPIE), {programmordner()});
      EXPECT_EQ(b.befehl("ordner " + datenordner()), "ok");
      EXPECT_EQ(b.befehl("sperre"), "1");
      for (const QString& befehl : befehle)
        EXPECT_NE(b.befehl(befehl), "0") << befehl.toStdString();
      if (auch) auch();
      EXPECT_EQ(b.befehl("frei"), "1");
    }
    EXPECT_NO_FATAL_FAILURE(fuelle_platte());
    const size_t vorher = boxen.requests().size();
    boxen.answer(MsgResult::OK);
    reiter(f, 0);
    fokus(f.cbopatienten);
    warte();
    EXPECT_EQ(boxen.requests().size(), vorher + 1);
    return boxen.requests().size() > vorher ? boxen.requests().back().text : QString();
  }
  const QString kNeu = QStringLiteral(
      "Die Daten wurden inzwischen an einem anderen Arbeitsplatz bearbeitet und neu "
      "eingelesen. Bitte geben Sie Ihre letzte Änderung noch einmal ein.");
};

// The same patient: the notes stay in the box, and "Speichern" stores them once there is room.
TEST_F(WiederEingelesen, KeepsTheNotesOfTheSamePatient) {
  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  EXPECT_EQ(lies_neu_nach(f, {"schreibe PERSON ORT Kiel"}),
            kNeu + "\rDie noch nicht gespeicherten Notizen stehen weiter im Notizfeld.");
  EXPECT_EQ(f.txt_nachname->text(), "Albers");
  EXPECT_EQ(f.txt_ort->text().trimmed(), "Kiel");
  EXPECT_TRUE(box_text(f).contains("Neu")) << box_text(f).toStdString();
  ASSERT_NO_FATAL_FAILURE(mache_platz());
  boxen.answer(MsgResult::OK);
  f.mnuspeichern->trigger();
  EXPECT_EQ(boxen.requests().back().text, kGespeichert);
  EXPECT_TRUE(dateiinhalt(notizdatei_von("Albers")).contains("Neu"));
  EXPECT_EQ(lies("person.fct")[0]["ORT"], "Kiel");
}

// Another patient in the set: the box shows that patient's notes, and the message says which
// notes are gone; none of them reach a file.
TEST_F(WiederEingelesen, NamesTheNotesThatAnotherPatientInTheSetReplaces) {
  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  const QString albers = notizdatei_von("Albers");
  EXPECT_EQ(lies_neu_nach(f, {"loesche 1", "neu Jung Ida"}),
            kNeu + "\rAngezeigt wird jetzt: Jung, Ida.\rDie Notizen sind nicht gespeichert: "
                   "Die Datei " + albers +
                " kann nicht geschrieben werden (der Datenträger ist voll).\r"
                "Diese Notizen sind verworfen.");
  EXPECT_EQ(f.txt_nachname->text(), "Jung");
  EXPECT_FALSE(box_text(f).contains("Neu"));
  ASSERT_NO_FATAL_FAILURE(mache_platz());
  boxen.answer(MsgResult::OK);
  f.mnuspeichern->trigger();
  EXPECT_EQ(boxen.requests().back().text, kGespeichert);
  for (const QString& datei : QDir(datenordner()).entryList({"*.rtf"}, QDir::Files))
    EXPECT_FALSE(dateiinhalt(datenordner() + datei).contains("Neu")) << datei.toStdString();
}

// The other copy also saved notes of its own for the same patient: the box shows those, and
// the message names the notes here that are gone, rather than let them overwrite the others.
TEST_F(WiederEingelesen, ShowsNotesSavedElsewhereMeanwhileAndNamesTheOnesGone) {
  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  const QString albers = notizdatei_von("Albers");
  EXPECT_EQ(lies_neu_nach(f, {"schreibe PERSON ORT Kiel"},
                          [&] {
                            ASSERT_TRUE(schreibe_dateiinhalt(
                                albers, "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 "
                                        "Arial;}}\\f0 Anderswo\\par}"));
                          }),
            kNeu + "\rDie Notizen sind nicht gespeichert: Die Datei " + albers +
                " kann nicht geschrieben werden (der Datenträger ist voll).\r"
                "Diese Notizen sind verworfen.");
  EXPECT_EQ(f.txt_nachname->text(), "Albers");
  EXPECT_TRUE(box_text(f).contains("Anderswo")) << box_text(f).toStdString();
  EXPECT_FALSE(box_text(f).contains("Neu"));
  ASSERT_NO_FATAL_FAILURE(mache_platz());
  boxen.answer(MsgResult::OK);
  f.mnuspeichern->trigger();
  EXPECT_TRUE(dateiinhalt(albers).contains("Anderswo"));
  EXPECT_FALSE(dateiinhalt(albers).contains("Neu"));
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
