// A patient handed over while a copy already runs: this test process runs the real start-up
// and main window (the running copy, with the real instance lock), and the practice program's
// VDDS button starts the real executable with a patient file (the later start).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSysInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>
#include <cstdio>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "app/programmstart.h"
#include "app/uebergabe.h"
#include "fixtures/dateien.h"
#include "fixtures/kopie_prozess.h"
#include "fixtures/sperrhalter.h"
#include "fixtures/start_harness.h"
#include "findings/patientendaten.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/app.h"
#include "platform/instance.h"
#include "platform/open_fault.h"
#include "platform/richtextbox.h"
#include "support/cIniFile.h"
#include "support/frmError.h"
#include "vdds/vdds_import.h"

[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

QByteArray patientendatei(const QByteArray& patid, const QByteArray& nachname,
                          const QByteArray& vorname) {
  return "[Patient]\r\nPATID=" + patid + "\r\nLASTNAME=" + nachname + "\r\nFIRSTNAME=" + vorname +
         "\r\nBIRTHDAY=19590317\r\nSEX=M\r\nCITY=K\xF6ln\r\n";
}

// The two acknowledgement keys of a patient file; empty while it has none.
QString quittung(const QString& datei) {
  cIniFile ini;
  ini.setPath(datei);
  ini.setSection(QStringLiteral("Patient"));
  ini.setDefault(QString());
  ini.setKey(QStringLiteral("READY"));
  const QString ready = ini.Value();
  ini.setKey(QStringLiteral("ERRORLEVEL"));
  return ready.isEmpty() ? QString() : QStringLiteral("READY=%1 ERRORLEVEL=%2").arg(ready,
                                                                                    ini.Value());
}

// A folder of this user's alone: a real folder, not a link, owned by this user, mode 0700.
void erwarte_eigenen_ordner(const QString& ordner) {
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(ordner).constData(), &st), 0) << ordner.toStdString();
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

class LaufendeKopie : public StartHarness {
 protected:
  void SetUp() override {
    StartHarness::SetUp();
    // The instance lock and the hand-over socket of this test alone.
    ASSERT_TRUE(laufzeit.isValid());
    ::chmod(QFile::encodeName(laufzeit.path()).constData(), 0700);
    hatte_laufzeit = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    alte_laufzeit = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(laufzeit.path()));
    platform::setPreviousInstanceProbe({});
    // The practice's installation: the executable in the program folder of the running copy.
    programm = programmordner() + "/trelvano";
    ASSERT_TRUE(QFile::copy(QStringLiteral(TRELVANO_EXE), programm));
    QFile::setPermissions(programm, QFile::permissions(programm) | QFile::ExeOwner);

    Satz albers = satz("1", "Albers", "Anna");
    albers.patnr = "100";
    Satz berg = satz("2", "Berg", "Bernd");
    berg.patnr = "200";
    schreibeTabellen({albers, berg});
  }
  void TearDown() override {
    if (laufende.state() != QProcess::NotRunning) {
      ::kill(pid_t(laufende.processId()), SIGCONT);
      laufende.kill();
      laufende.waitForFinished(5000);
    }
    setze_uebergaben_zurueck();
    platform::releaseInstanceLock();
    if (hatte_laufzeit)
      qputenv("XDG_RUNTIME_DIR", alte_laufzeit);
    else
      qunsetenv("XDG_RUNTIME_DIR");
    if (hatte_tmpdir)
      qputenv("TMPDIR", alter_tmpdir);
    else
      qunsetenv("TMPDIR");
    if (!heim.isEmpty()) {
      if (hatte_heim)
        qputenv("HOME", alter_heim);
      else
        qunsetenv("HOME");
    }
    StartHarness::TearDown();
  }

  // The environment of the program's other processes: the runtime folder of this test, or,
  // once a test shares the temporary folder, none and that folder.
  QProcessEnvironment umgebung() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", laufzeit.path());
    env.insert("XDG_CONFIG_HOME", einstellungen.path() + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (!geteilter_temp.isEmpty()) {
      env.remove("XDG_RUNTIME_DIR");
      env.insert("TMPDIR", geteilter_temp);
    }
    if (!heim.isEmpty()) env.insert("HOME", heim);
    return env;
  }

  // From now on without a runtime folder, in a temporary folder that every user may write
  // to (mode 1777), as a start outside a login session has it.
  void teile_temp(const QString& ordner) {
    ::chmod(QFile::encodeName(ordner).constData(), 01777);
    geteilter_temp = ordner;
    hatte_tmpdir = qEnvironmentVariableIsSet("TMPDIR");
    alter_tmpdir = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(ordner));
  }

  // From now on this home folder, for the program's other processes too.
  void setze_heim(const QString& ordner) {
    hatte_heim = qEnvironmentVariableIsSet("HOME");
    alter_heim = qgetenv("HOME");
    heim = ordner;
    qputenv("HOME", QFile::encodeName(ordner));
  }

  // The real program as the running copy, started by the practice program's button with
  // this patient file: running once the file is acknowledged and the copy takes hand-overs
  // (its socket is there; the acknowledgement comes before the start-up's last steps).
  bool starte_laufende_kopie(const QString& patientendatei) {
    laufende.setProcessEnvironment(umgebung());
    laufende.setProcessChannelMode(QProcess::MergedChannels);
    laufende.start(programm, {patientendatei});
    if (!laufende.waitForStarted(10000)) return false;
    const auto bereit = [&] {
      return !quittung(patientendatei).isEmpty() &&
             !QDir(laufzeit.path()).entryList({"*.socket"}, QDir::System).isEmpty();
    };
    QElapsedTimer uhr;
    uhr.start();
    while (!bereit() && laufende.state() == QProcess::Running && uhr.elapsed() < 20000)
      laufende.waitForFinished(20);
    return laufende.state() == QProcess::Running && bereit();
  }

  QString datei(const QString& name, const QByteArray& inhalt) {
    const QString pfad = programmordner() + "/../" + name;
    EXPECT_TRUE(schreibe_dateiinhalt(pfad, inhalt));
    return QDir::cleanPath(pfad);
  }

  // The later start with this patient file, as the practice program makes it; the running
  // copy's events go on meanwhile. Its exit code, -1 when it did not end within 20 seconds.
  int zweiter_start(const QString& patientendatei) {
    QProcess p;
    p.setProcessEnvironment(umgebung());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programm, {'"' + patientendatei + '"'});
    EXPECT_TRUE(p.waitForStarted(10000));
    QElapsedTimer uhr;
    uhr.start();
    while (p.state() != QProcess::NotRunning && uhr.elapsed() < 20000) {
      warte(20);
      p.waitForFinished(20);
    }
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished(5000);
      ADD_FAILURE() << "the later start did not end: " << p.readAll().toStdString();
      return -1;
    }
    ausgabe = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  // Lets the running copy work until bedingung holds (at most 10 seconds).
  static bool bis(const std::function<bool()>& bedingung) {
    QElapsedTimer uhr;
    uhr.start();
    while (!bedingung() && uhr.elapsed() < 10000) warte(20);
    return bedingung();
  }

  QByteArray tabellen() const {
    return bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");
  }
  static QString boxtext() { return fhauptform->cbopatienten->currentText(); }

  QTemporaryDir laufzeit;
  bool hatte_laufzeit = false;
  QByteArray alte_laufzeit;
  QString geteilter_temp;
  bool hatte_tmpdir = false;
  QByteArray alter_tmpdir;
  QString heim;
  bool hatte_heim = false;
  QByteArray alter_heim;
  QString programm;
  QByteArray ausgabe;
  QProcess laufende;
};

TEST_F(LaufendeKopie, TheLaterStartHandsThePatientToTheOpenWindowAndEnds) {
  ASSERT_TRUE(Main(0));
  EXPECT_EQ(QFileInfo(platform::instanceSocketPath()).absolutePath(), laufzeit.path());
  frmHaupt& f = *fhauptform;
  ASSERT_EQ(boxtext(), "Albers, Anna");
  // The user is typing Albers' town when the practice program's button is pressed.
  f.mstmenu->setCurrentIndex(0);
  fokus(f.txt_ort);
  f.txt_ort->setText("Bonn");

  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(neu), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(neu).isEmpty(); }));
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=0");
  EXPECT_EQ(boxtext(), QStringLiteral("Müller, Hans"));
  EXPECT_EQ(f.txt_nachname->text().trimmed(), QStringLiteral("Müller"));
  EXPECT_EQ(f.mstmenu->currentIndex(), 0);
  EXPECT_TRUE(f.isVisible());
  auto person = lies("person.fct");
  ASSERT_EQ(person.size(), 3u);
  EXPECT_EQ(person[0]["ORT"], "Bonn") << "the field being edited is stored for Albers first";
  EXPECT_EQ(person[2]["PATNR"], "4712");
  EXPECT_EQ(person[2]["NACHNAME"], QStringLiteral("Müller"));
  EXPECT_EQ(person[2]["ORT"], QStringLiteral("Köln"));
  EXPECT_EQ(lies("cmddat1.fct").size(), 3u);
  EXPECT_EQ(lies("cmddat2.fct").size(), 3u);

  // A tick now is Müller's.
  const auto befund_vorher = lies("cmddat2.fct");
  f.mstmenu->setCurrentIndex(1);
  f.chkmnu[2]->setChecked(true);
  const auto befund_nachher = lies("cmddat2.fct");
  EXPECT_EQ(befund_nachher[2]["DATNUMMER"], "3");
  EXPECT_NE(befund_nachher[2], befund_vorher[2]);
  EXPECT_EQ(befund_nachher[0], befund_vorher[0]);
  EXPECT_EQ(befund_nachher[1], befund_vorher[1]);

  // An existing patient, then the new one again: found, nothing stored twice. The window was
  // put away meanwhile and comes to the front with the patient.
  f.showMinimized();
  ASSERT_TRUE(bis([&] { return f.isMinimized(); }));
  const QString da = datei("da.ini", patientendatei("200", "Berg", "Bernd"));
  EXPECT_EQ(zweiter_start(da), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(da).isEmpty(); }));
  EXPECT_EQ(quittung(da), "READY=1 ERRORLEVEL=0");
  EXPECT_TRUE(bis([&] { return !f.isMinimized() && f.isActiveWindow(); }));
  EXPECT_EQ(boxtext(), "Berg, Bernd");
  EXPECT_EQ(f.txt_nachname->text().trimmed(), "Berg");
  EXPECT_EQ(lies("person.fct").size(), 3u);
  const QByteArray vorher = tabellen();

  const QString wieder = datei("wieder.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(wieder), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(wieder).isEmpty(); }));
  EXPECT_EQ(quittung(wieder), "READY=1 ERRORLEVEL=0");
  EXPECT_EQ(boxtext(), QStringLiteral("Müller, Hans"));
  EXPECT_TRUE(f.chkmnu[2]->isChecked()) << "Müller's own findings";
  EXPECT_EQ(tabellen(), vorher);
  EXPECT_TRUE(boxen.requests().empty());
}

// Notes a full disk refused are not dropped for a patient handed over meanwhile: they are
// tried once more, then the user is asked. "Nein" keeps the patient shown and the notes and
// tells the practice program that the patient was not taken over; "Ja" takes him over.
TEST_F(LaufendeKopie, NotesAFullDiskRefusedAreGivenUpForAHandedOverPatientOnlyOnYes) {
  const QByteArray ordner = QFile::encodeName(datenordner());
  ASSERT_TRUE(QDir().mkpath(datenordner()));
  if (::mount("tmpfs", ordner.constData(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "no tmpfs mount";
  struct Aushaengen {
    QByteArray o;
    ~Aushaengen() { ::umount2(o.constData(), MNT_DETACH); }
  } aushaengen{ordner};
  Satz albers = satz("1", "Albers", "Anna");
  albers.patnr = "100";
  Satz berg = satz("2", "Berg", "Bernd");
  berg.patnr = "200";
  schreibeTabellen({albers, berg});
  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  ASSERT_EQ(boxtext(), "Albers, Anna");
  const auto fehler_mit_ok = [this] {
    for (int i = 0; i < 6; ++i)
      dialoge.then([](QDialog& d) {
        auto* e = qobject_cast<frmError*>(&d);
        ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
        e->cmdOK->click();
      });
  };

  f.mstmenu->setCurrentIndex(2);
  fokus(f.txtnotizen);
  for (QChar c : QStringLiteral("Wichtig")) taste(0, Qt::NoModifier, QString(c));
  QFile fueller(datenordner() + "fueller");
  ASSERT_TRUE(fueller.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
  while (fueller.write(QByteArray(512, 'x')) == 512) {
  }
  fehler_mit_ok();
  f.mstmenu->setCurrentIndex(0);  // the notes box is left: the full disk refuses them
  warte();
  dialoge.steps.clear();
  ASSERT_TRUE(notizen_nicht_gespeichert());

  const QString da = datei("da.ini", patientendatei("200", "Berg", "Bernd"));
  fehler_mit_ok();
  boxen.answer(platform::MsgResult::No);
  EXPECT_EQ(zweiter_start(da), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(da).isEmpty(); }));
  dialoge.steps.clear();
  EXPECT_EQ(quittung(da), "READY=1 ERRORLEVEL=1");
  ASSERT_EQ(boxen.requests().size(), 1u);
  const QString frage = boxen.requests().back().text;
  EXPECT_TRUE(frage.startsWith("Die Notizen sind nicht gespeichert: ")) << frage.toStdString();
  EXPECT_TRUE(frage.contains("Berg")) << frage.toStdString();
  EXPECT_EQ(boxen.requests().back().buttons, platform::MsgButtons::YesNo);
  EXPECT_EQ(boxtext(), "Albers, Anna");
  EXPECT_TRUE(f.txtnotizen->text().contains("Wichtig"));

  const QString nochmal = datei("nochmal.ini", patientendatei("200", "Berg", "Bernd"));
  fehler_mit_ok();
  boxen.answer(platform::MsgResult::Yes);
  EXPECT_EQ(zweiter_start(nochmal), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(nochmal).isEmpty(); }));
  dialoge.steps.clear();
  EXPECT_EQ(quittung(nochmal), "READY=1 ERRORLEVEL=0");
  EXPECT_EQ(boxen.requests().size(), 2u);
  EXPECT_EQ(boxtext(), "Berg, Bernd");
  fueller.close();
  ASSERT_TRUE(fueller.remove());  // the window's end writes the tables
}

// A practice program without patient numbers: the same file handed over again finds the set
// the first hand-over made, also after the user typed in the birth date the file did not give.
TEST_F(LaufendeKopie, WithoutPatidTheSamePatientIsFoundAgainAfterTheBirthDateWasTyped) {
  Satz albers = satz("1", "Albers", "Anna");
  albers.patnr = "100";
  Satz zwilling1 = satz("2", "Doppelt", "Dora");
  zwilling1.gebdatum = "";
  Satz zwilling2 = satz("3", "Doppelt", "Dora");
  zwilling2.gebdatum = "02021980";
  schreibeTabellen({albers, zwilling1, zwilling2});
  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;

  const QByteArray ohne_nummer = "[Patient]\r\nLASTNAME=Geburt\r\nFIRSTNAME=B3\r\n";
  struct Fall {
    QByteArray birthday;  // as the file gives it; empty: no BIRTHDAY
    const char* gebdatum;  // as it is stored
    const char* getippt;  // the year the user types in, or nullptr
  };
  const Fall faelle[] = {{"BIRTHDAY=5.3.1950\r\n", "05031950", nullptr},
                         {"", "", "1950"},
                         {"BIRTHDAY=1950-03-05\r\n", "", "1951"}};
  int nr = 0;
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.birthday.constData());
    const QByteArray inhalt = ohne_nummer.left(ohne_nummer.size() - 2) + QByteArray::number(++nr) +
                              "\r\n" + fall.birthday;
    const QString erste = datei(QStringLiteral("erste%1.ini").arg(nr), inhalt);
    EXPECT_EQ(zweiter_start(erste), 0) << ausgabe.toStdString();
    EXPECT_TRUE(bis([&] { return !quittung(erste).isEmpty(); }));
    EXPECT_EQ(quittung(erste), "READY=1 ERRORLEVEL=0");
    auto person = lies("person.fct");
    const size_t anzahl = person.size();
    EXPECT_EQ(person.back()["VORNAME"], QStringLiteral("B3%1").arg(nr));
    EXPECT_EQ(person.back()["GEBDATUM"], fall.gebdatum);
    ASSERT_EQ(boxtext(), QStringLiteral("Geburt, B3%1").arg(nr));

    if (fall.getippt) {
      f.mstmenu->setCurrentIndex(0);
      ersetze(f.cbo_geb_jahr, fall.getippt);
      fokus(f.txt_ort);
      ASSERT_EQ(lies("person.fct").back()["GEBDATUM"], QStringLiteral("0101") + fall.getippt);
    }

    // The practice program hands the same file over again.
    const QString wieder = datei(QStringLiteral("wieder%1.ini").arg(nr), inhalt);
    EXPECT_EQ(zweiter_start(wieder), 0) << ausgabe.toStdString();
    EXPECT_TRUE(bis([&] { return !quittung(wieder).isEmpty(); }));
    EXPECT_EQ(quittung(wieder), "READY=1 ERRORLEVEL=0");
    EXPECT_EQ(lies("person.fct").size(), anzahl) << "no second set";
    EXPECT_EQ(boxtext(), QStringLiteral("Geburt, B3%1").arg(nr));
  }
  EXPECT_TRUE(boxen.requests().empty());

  // Two sets of that name without number: which one is meant nobody can tell.
  const QByteArray vorher = tabellen();
  boxen.answer(platform::MsgResult::OK);
  const QString doppelt =
      datei("doppelt.ini", "[Patient]\r\nLASTNAME=Doppelt\r\nFIRSTNAME=Dora\r\n");
  EXPECT_EQ(zweiter_start(doppelt), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(doppelt).isEmpty(); }));
  EXPECT_EQ(quittung(doppelt), "READY=1 ERRORLEVEL=1");
  EXPECT_TRUE(bis([&] { return boxen.requests().size() == 1u; }));
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(boxen.requests()[0].text,
            QStringLiteral("Die übergebene Patientendatei nennt kein lesbares Geburtsdatum, und "
                           "unter dem Namen Doppelt, Dora sind mehrere Patienten ohne "
                           "Patientennummer gespeichert, deshalb wird kein Patient übernommen."));
  EXPECT_EQ(tabellen(), vorher);
}

TEST_F(LaufendeKopie, AModalDialogFirstClosesThenThePatientIsTakenOver) {
  ASSERT_TRUE(Main(0));
  QDialog dialog(fhauptform);
  dialog.setModal(true);
  dialog.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);

  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(neu), 0) << ausgabe.toStdString();
  warte(600);
  EXPECT_EQ(quittung(neu), "") << "nothing taken over behind the dialog";
  EXPECT_EQ(boxtext(), "Albers, Anna");
  EXPECT_EQ(lies("person.fct").size(), 2u);

  dialog.accept();
  EXPECT_TRUE(bis([&] { return !quittung(neu).isEmpty(); }));
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=0");
  EXPECT_EQ(boxtext(), QStringLiteral("Müller, Hans"));
  EXPECT_EQ(lies("person.fct").size(), 3u);
}

TEST_F(LaufendeKopie, TablesLockedElsewhereTheUserIsToldAndThePracticeProgramToo) {
  Sperrhalter andere_kopie(datenordner() + "sem.fct");
  ASSERT_TRUE(andere_kopie.haelt());
  boxen.answer(platform::MsgResult::OK);  // the lock message of the start-up
  ASSERT_TRUE(Main(0));
  ASSERT_EQ(boxen.requests().size(), 1u);
  const QByteArray vorher = tabellen();

  boxen.answer(platform::MsgResult::OK);
  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  // The practice program has its answer while the message is still open.
  QString beim_zeigen = "keine Meldung";
  boxen.onShow([&](const platform::MsgRequest&) { beim_zeigen = quittung(neu); });
  EXPECT_EQ(zweiter_start(neu), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(neu).isEmpty(); }));
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=1");
  EXPECT_EQ(beim_zeigen, "READY=1 ERRORLEVEL=1");
  boxen.onShow({});
  EXPECT_EQ(tabellen(), vorher);
  EXPECT_EQ(boxtext(), "Albers, Anna");
  EXPECT_EQ(fhauptform->txt_nachname->text().trimmed(), "Albers");
  ASSERT_EQ(boxen.requests().size(), 2u);
  EXPECT_EQ(boxen.requests()[1].text,
            QStringLiteral("Die Datenbanken sind gesperrt, deshalb kann der übergebene Patient "
                           "Müller, Hans (Nr. 4712) nicht übernommen werden."));

  // A patient who is there needs no write.
  const QString da = datei("da.ini", patientendatei("200", "Berg", "Bernd"));
  EXPECT_EQ(zweiter_start(da), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(da).isEmpty(); }));
  EXPECT_EQ(quittung(da), "READY=1 ERRORLEVEL=0");
  EXPECT_EQ(boxtext(), "Berg, Bernd");
  EXPECT_EQ(tabellen(), vorher);
  EXPECT_EQ(boxen.requests().size(), 2u);
}

// A copy holds the instance lock but takes nothing (hung, or one without the hand-over): this
// start says which patient was not taken over, acknowledges so and ends without a window.
TEST_F(LaufendeKopie, NoCopyAnswersTheUserAndThePracticeProgramAreTold) {
  Sperrhalter haengende_kopie(platform::instanceLockPath());
  ASSERT_TRUE(haengende_kopie.haelt());
  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  setze_kommandozeile(QStringList{neu});
  const QByteArray vorher = tabellen();
  boxen.answer(platform::MsgResult::OK);

  EXPECT_FALSE(Main(0));

  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=1");
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(boxen.requests()[0].text,
            QStringLiteral("Das bereits gestartete Programm antwortet nicht, deshalb kann der "
                           "übergebene Patient Müller, Hans (Nr. 4712) nicht übernommen werden."));
  EXPECT_TRUE(fhauptform == nullptr || !fhauptform->isVisible());
  EXPECT_EQ(tabellen(), vorher);
}

// The running copy stops answering (stopped, or its window hangs for longer than the later
// start waits): the later start tells the practice program that the patient was not taken
// over, and that stays true when the copy goes on.
TEST_F(LaufendeKopie, ACopyThatGoesOnAfterTheRefusalDoesNotTakeThePatientOver) {
  const QString erster = datei("erster.ini", patientendatei("100", "Albers", "Anna"));
  ASSERT_TRUE(starte_laufende_kopie(erster)) << laufende.readAll().toStdString();
  ASSERT_EQ(quittung(erster), "READY=1 ERRORLEVEL=0");
  ASSERT_EQ(::kill(pid_t(laufende.processId()), SIGSTOP), 0);

  const QString neu = datei("neu.ini", patientendatei("8301", "Angehalten", "Anton"));
  setze_kommandozeile(QStringList{neu});
  boxen.answer(platform::MsgResult::OK);
  EXPECT_FALSE(Main(0));
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=1");
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(boxen.requests()[0].text,
            QStringLiteral("Das bereits gestartete Programm antwortet nicht, deshalb kann der "
                           "übergebene Patient Angehalten, Anton (Nr. 8301) nicht übernommen "
                           "werden."));

  ASSERT_EQ(::kill(pid_t(laufende.processId()), SIGCONT), 0);
  // The copy goes on and takes the next patient.
  const QString weiter = datei("weiter.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(weiter), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(weiter).isEmpty(); }));
  EXPECT_EQ(quittung(weiter), "READY=1 ERRORLEVEL=0");
  warte(1000);
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=1");
  QStringList nummern;
  for (const auto& person : lies("person.fct")) nummern << person["PATNR"];
  EXPECT_EQ(nummern, QStringList({"100", "200", "4712"}));
}

// A patient file this program cannot read, handed over while a copy runs: the later start
// says why in one box, answers where it can, and opens no second copy; the running copy goes
// on as it was.
TEST_F(LaufendeKopie, AFileThatCannotBeReadIsToldByTheLaterStartAloneWithoutASecondCopy) {
  const QString erster = datei("erster.ini", patientendatei("100", "Albers", "Anna"));
  ASSERT_TRUE(starte_laufende_kopie(erster)) << laufende.readAll().toStdString();
  const QByteArray vorher = tabellen();

  // Written as UTF-16 by a program that left out the byte-order mark.
  const QString text = QString::fromLatin1(patientendatei("4712", "Mueller", "Hans"));
  const auto utf16 = [](const QString& t) {
    return QByteArray(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
  };
  const QString breit = datei("breit.ini", utf16(text));
  // One this user may not read.
  const QString gesperrt = datei("gesperrt.ini", patientendatei("4713", "Zu", "Zora"));
  platform::setOpenFault([&](const QByteArray& pfad, int) {
    return QFile::decodeName(pfad) == gesperrt ? EACCES : 0;
  });
  struct Fall {
    QString datei, grund;
    QByteArray danach;
  };
  const Fall faelle[] = {
      {breit, "sie ist in UTF-16 ohne Byte-Order-Mark gespeichert, deshalb wird kein Patient "
              "übernommen.",
       utf16(text + "ERRORLEVEL=1\r\nREADY=1\r\n")},
      {gesperrt, "dieser Benutzer darf sie nicht lesen, deshalb wird kein Patient übernommen, "
                 "und das Praxisprogramm erhält darin keine Antwort.",
       patientendatei("4713", "Zu", "Zora")},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.datei.toStdString());
    setze_kommandozeile(QStringList{f.datei});
    const size_t n = boxen.requests().size();
    boxen.answer(platform::MsgResult::OK);
    EXPECT_FALSE(Main(0));
    ASSERT_EQ(boxen.requests().size(), n + 1);
    EXPECT_EQ(boxen.requests()[n].text,
              QStringLiteral("Die Patientendatei %1 kann nicht gelesen werden, ").arg(f.datei) +
                  f.grund);
    EXPECT_TRUE(fhauptform == nullptr || !fhauptform->isVisible());
    EXPECT_EQ(dateiinhalt(f.datei), f.danach);
  }
  platform::setOpenFault({});
  EXPECT_EQ(tabellen(), vorher);
  EXPECT_EQ(laufende.state(), QProcess::Running);

  // The running copy takes the next patient.
  const QString weiter = datei("weiter.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(weiter), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(weiter).isEmpty(); }));
  EXPECT_EQ(quittung(weiter), "READY=1 ERRORLEVEL=0");
}

// The practice program names a path it did not quote, whose parts could name two files: the
// later start names both and opens no second copy; neither file is answered.
TEST_F(LaufendeKopie, ASplitPathThatCouldNameTwoFilesIsToldByTheLaterStart) {
  const QString erster = datei("erster.ini", patientendatei("100", "Albers", "Anna"));
  ASSERT_TRUE(starte_laufende_kopie(erster)) << laufende.readAll().toStdString();
  const QByteArray vorher = tabellen();
  const QString alt = datei("a b.ini", patientendatei("7201", "Alt", "Stale"));
  const QString neu = datei("a  b.ini", patientendatei("7202", "Neu", "Nora"));
  setze_kommandozeile(alt.split(' '));
  boxen.answer(platform::MsgResult::OK);
  EXPECT_FALSE(Main(0));
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(boxen.requests()[0].text,
            QStringLiteral("Die übergebene Patientendatei %1 ist nicht eindeutig, sie kann jede "
                           "dieser Dateien meinen:\r%2\r%1\rDeshalb wird kein Patient "
                           "übernommen.")
                .arg(alt, neu));
  EXPECT_TRUE(fhauptform == nullptr || !fhauptform->isVisible());
  warte(500);
  EXPECT_EQ(quittung(alt), "");
  EXPECT_EQ(quittung(neu), "");
  EXPECT_EQ(tabellen(), vorher);
}

// Two installations: the practice program's entry names one, while the other is open. The
// patient does not go into the open installation's tables, and both folders are named.
TEST_F(LaufendeKopie, AHandOverForAnotherInstallationIsRefusedNamingBothFolders) {
  const QString erster = datei("erster.ini", patientendatei("100", "Albers", "Anna"));
  ASSERT_TRUE(starte_laufende_kopie(erster)) << laufende.readAll().toStdString();
  const QByteArray vorher = tabellen();

  QTemporaryDir andere;
  const QString andere_installation = andere.path() + "/program";
  ASSERT_TRUE(QDir().mkpath(andere_installation));
  platform::setProgramFolder(andere_installation);
  const QString neu = datei("neu.ini", patientendatei("5502", "Dritter", "Dora"));
  setze_kommandozeile(QStringList{neu});
  boxen.answer(platform::MsgResult::OK);
  EXPECT_FALSE(Main(0));
  platform::setProgramFolder(programmordner());

  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=1");
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(boxen.requests()[0].text,
            QStringLiteral("Das Programm ist bereits aus dem Programmordner %1 gestartet, die "
                           "Übergabe gilt aber dem Programmordner %2, deshalb kann der "
                           "übergebene Patient Dritter, Dora (Nr. 5502) nicht übernommen "
                           "werden.")
                .arg(programmordner(), andere_installation));
  warte(1000);
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=1");
  EXPECT_EQ(tabellen(), vorher);

  // Its own installation's hand-overs still reach the open copy.
  const QString eigene = datei("eigene.ini", patientendatei("200", "Berg", "Bernd"));
  EXPECT_EQ(zweiter_start(eigene), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(eigene).isEmpty(); }));
  EXPECT_EQ(quittung(eigene), "READY=1 ERRORLEVEL=0");
}

// Another local user who runs something at the names in a shared temporary folder first.
class FremderBenutzer : public KopieProzess {
 public:
  // art: how many spare names it takes besides the first, or "eingeschleust" (see the
  // script).
  FremderBenutzer(const QString& ordner, const QString& art)
      : KopieProzess(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(TRELVANO_SOURCE_DIR "/tests/fixtures/fremder_benutzer.py"),
                      ordner, QString::number(::getuid()), art}),
        stand(zeile()) {}
  // "<connections> <bytes>" that reached the other user so far.
  QByteArray bericht() { return befehl(QStringLiteral("bericht")); }
  const QByteArray stand;
};

// Started outside a login session (no runtime folder): another user's listener and locked
// file wait at the names in the shared temporary folder. The program starts all the same, a
// patient handed over reaches its window, and the other user receives nothing.
TEST_F(LaufendeKopie, AnotherUserAtTheNamesInTheSharedTempFolderGetsNothing) {
  QTemporaryDir geteilt;
  teile_temp(geteilt.path());
  FremderBenutzer fremd(geteilt.path(), QStringLiteral("2"));
  if (fremd.stand == "keine-uid") GTEST_SKIP() << "this test cannot run as another user";
  ASSERT_EQ(fremd.stand, "bereit");

  ASSERT_TRUE(Main(0));
  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(neu), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(neu).isEmpty(); }));
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=0");
  EXPECT_EQ(boxtext(), QStringLiteral("Müller, Hans"));
  EXPECT_EQ(lies("person.fct").size(), 3u);
  EXPECT_EQ(fremd.bericht(), "0 0");
  EXPECT_TRUE(boxen.requests().empty());

  // The files lie in a folder that only this user can enter: the first name still free.
  const QString ordner = QFileInfo(platform::instanceLockPath()).absolutePath();
  EXPECT_EQ(ordner, QStringLiteral("%1/trelvano-%2-3").arg(geteilt.path()).arg(::getuid()));
  erwarte_eigenen_ordner(ordner);
}

// Another user took every name in the shared temporary folder: the program keeps its files in
// a folder of this user's home, named for this computer, and hand-overs reach its window.
TEST_F(LaufendeKopie, EveryNameTakenByAnotherUserHandOversGoThroughTheHomeFolder) {
  QTemporaryDir geteilt;
  teile_temp(geteilt.path());
  QTemporaryDir heim;
  setze_heim(heim.path());
  FremderBenutzer fremd(geteilt.path(), QStringLiteral("9"));
  if (fremd.stand == "keine-uid") GTEST_SKIP() << "this test cannot run as another user";
  ASSERT_EQ(fremd.stand, "bereit");

  ASSERT_TRUE(Main(0));
  const QString ordner = QFileInfo(platform::instanceLockPath()).absolutePath();
  EXPECT_EQ(ordner, heim.path() + "/.trelvano-" + QSysInfo::machineHostName());
  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(neu), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(neu).isEmpty(); }));
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=0");
  EXPECT_EQ(boxtext(), QStringLiteral("Müller, Hans"));
  EXPECT_EQ(lies("person.fct").size(), 3u);
  EXPECT_EQ(fremd.bericht(), "0 0");
  EXPECT_TRUE(boxen.requests().empty());
  erwarte_eigenen_ordner(ordner);
}

// Every name in the temporary folder taken: the home folder's place of an earlier run that
// another program left open to others is this user's own and is closed again; the program
// starts without a word and takes hand-overs.
TEST_F(LaufendeKopie, TheHomeFolderPlaceOpenToOthersIsClosedAgainAndHandOversWork) {
  QTemporaryDir geteilt;
  teile_temp(geteilt.path());
  QTemporaryDir heim;
  setze_heim(heim.path());
  const QString ordner = heim.path() + "/.trelvano-" + QSysInfo::machineHostName();
  ASSERT_TRUE(QDir().mkpath(ordner));
  ASSERT_EQ(::chmod(QFile::encodeName(ordner).constData(), 0755), 0);
  FremderBenutzer fremd(geteilt.path(), QStringLiteral("9"));
  if (fremd.stand == "keine-uid") GTEST_SKIP() << "this test cannot run as another user";
  ASSERT_EQ(fremd.stand, "bereit");

  ASSERT_TRUE(Main(0));
  EXPECT_TRUE(boxen.requests().empty());
  erwarte_eigenen_ordner(ordner);
  EXPECT_EQ(QFileInfo(platform::instanceLockPath()).absolutePath(), ordner);
  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(neu), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(neu).isEmpty(); }));
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=0");
  EXPECT_EQ(boxtext(), QStringLiteral("Müller, Hans"));
  EXPECT_EQ(fremd.bericht(), "0 0");
}

// A home so deep that the socket's path would not fit the 107 bytes a local socket's name
// may have: hand-overs reach the running copy all the same.
TEST_F(LaufendeKopie, AHomeTooDeepForASocketNameStillTakesHandOvers) {
  QTemporaryDir geteilt;
  teile_temp(geteilt.path());
  QTemporaryDir heim;
  const QString tief = heim.path() + "/" + QString(60, QLatin1Char('h')) + "/" +
                       QString(40, QLatin1Char('i'));
  ASSERT_TRUE(QDir().mkpath(tief));
  setze_heim(tief);
  FremderBenutzer fremd(geteilt.path(), QStringLiteral("9"));
  if (fremd.stand == "keine-uid") GTEST_SKIP() << "this test cannot run as another user";
  ASSERT_EQ(fremd.stand, "bereit");

  ASSERT_TRUE(Main(0));
  EXPECT_TRUE(boxen.requests().empty());
  ASSERT_GT(QFile::encodeName(QFileInfo(platform::instanceLockPath()).absolutePath()).size(),
            107);
  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(neu), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(neu).isEmpty(); }));
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=0");
  EXPECT_EQ(boxtext(), QStringLiteral("Müller, Hans"));
  EXPECT_EQ(fremd.bericht(), "0 0");
}

// A link or another user's folder at the home folder's place stays refused, and the message
// says which it is.
TEST_F(LaufendeKopie, AHomeFolderPlaceThatIsNotThisUsersIsRefusedNamingTheCause) {
  QTemporaryDir geteilt;
  teile_temp(geteilt.path());
  QTemporaryDir heim;
  setze_heim(heim.path());
  FremderBenutzer fremd(geteilt.path(), QStringLiteral("9"));
  if (fremd.stand == "keine-uid") GTEST_SKIP() << "this test cannot run as another user";
  ASSERT_EQ(fremd.stand, "bereit");
  const QString ordner = heim.path() + "/.trelvano-" + QSysInfo::machineHostName();
  QTemporaryDir ziel;
  ::chmod(QFile::encodeName(ziel.path()).constData(), 0700);
  struct Fall {
    const char* was;
    std::function<void()> anlegen;
    QString ursache;
  };
  const Fall faelle[] = {
      {"a link to a folder of this user",
       [&] { ASSERT_EQ(::symlink(QFile::encodeName(ziel.path()).constData(),
                                 QFile::encodeName(ordner).constData()), 0); },
       "ist ein symbolischer Verweis"},
      {"another user's folder",
       [&] {
         ASSERT_TRUE(QDir().mkdir(ordner));
         ASSERT_EQ(::chown(QFile::encodeName(ordner).constData(), 65534, 65534), 0);
         ::chmod(QFile::encodeName(ordner).constData(), 0700);
       },
       "gehört einem anderen Benutzer"},
      {"a file", [&] { ASSERT_TRUE(schreibe_dateiinhalt(ordner, "")); }, "ist kein Ordner"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    f.anlegen();
    EXPECT_EQ(platform::instanceFolder(), "");
    EXPECT_EQ(platform::instanceFolderProblem(),
              QStringLiteral("Im Ordner %1 gehören die Namen trelvano-%2 bis trelvano-%2-9 "
                             "anderen Benutzern oder lassen sich nicht anlegen, und der Ordner %3 "
                             "%4")
                  .arg(geteilt.path())
                  .arg(::getuid())
                  .arg(ordner, f.ursache));
    QFileInfo info(ordner);
    if (info.isSymLink() || info.isFile())
      ASSERT_TRUE(QFile::remove(ordner));
    else
      ASSERT_TRUE(QDir().rmdir(ordner));
  }
  EXPECT_TRUE(QFileInfo(ziel.path()).isDir());
}

// Every name taken and no folder in the home either: the program says why it takes no
// patients while it runs, and starts all the same.
TEST_F(LaufendeKopie, EveryNameTakenAndNoHomeFolderTheUserIsToldWhy) {
  QTemporaryDir geteilt;
  teile_temp(geteilt.path());
  QTemporaryDir heim;
  // A home below a file: nothing can be made there.
  ASSERT_TRUE(schreibe_dateiinhalt(heim.path() + "/datei", ""));
  setze_heim(heim.path() + "/datei/heim");
  FremderBenutzer fremd(geteilt.path(), QStringLiteral("9"));
  if (fremd.stand == "keine-uid") GTEST_SKIP() << "this test cannot run as another user";
  ASSERT_EQ(fremd.stand, "bereit");

  boxen.answer(platform::MsgResult::OK);
  ASSERT_TRUE(Main(0));
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(boxen.requests()[0].text,
            QStringLiteral("Im Ordner %1 gehören die Namen trelvano-%2 bis trelvano-%2-9 "
                           "anderen Benutzern oder lassen sich nicht anlegen, und der Ordner "
                           "%3 lässt sich nicht anlegen, deshalb kann dieses Programm keine "
                           "Patienten übernehmen, die ihm "
                           "ein Praxisprogramm übergibt, während es schon läuft.")
                .arg(geteilt.path())
                .arg(::getuid())
                .arg(heim.path() + "/datei/heim/.trelvano-" + QSysInfo::machineHostName()));
  EXPECT_TRUE(fhauptform->isVisible());
  EXPECT_EQ(boxtext(), "Albers, Anna");
  EXPECT_EQ(fremd.bericht(), "0 0");
}

// Whatever sits at the socket's name: a process of another user there learns nothing of the
// patient, and the practice program is told at once.
TEST_F(LaufendeKopie, AListenerOfAnotherUserAtTheSocketGetsNoPatientFile) {
  FremderBenutzer fremd(laufzeit.path(), QStringLiteral("eingeschleust"));
  if (fremd.stand == "keine-uid") GTEST_SKIP() << "this test cannot run as another user";
  ASSERT_EQ(fremd.stand, "bereit");
  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  setze_kommandozeile(QStringList{neu});
  boxen.answer(platform::MsgResult::OK);

  EXPECT_FALSE(Main(0));
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=1");
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_TRUE(boxen.requests()[0].text.contains(QStringLiteral("Müller, Hans (Nr. 4712)")));
  EXPECT_EQ(fremd.bericht(), "1 0");
}

}  // namespace

// A backup restore or a sync tool replaced a table while the window stayed open: the patient
// handed over next goes into the table now at the path, after the user is told of the
// re-read; the databases are not locked, so nothing may say so.
TEST_F(LaufendeKopie, ATableReplacedMeanwhileTheNextPatientGoesIntoTheNewFile) {
  ASSERT_TRUE(Main(0));
  const QString person = datenordner() + "person.fct";
  ASSERT_TRUE(schreibe_dateiinhalt(person + ".neu", bytes("person.fct")));
  ASSERT_EQ(::rename(QFile::encodeName(person + ".neu").constData(),
                     QFile::encodeName(person).constData()),
            0);

  boxen.answer(platform::MsgResult::OK);
  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(neu), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(neu).isEmpty(); }));
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=0");
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_TRUE(boxen.requests()[0].text.contains(QStringLiteral("außerhalb des Programms")))
      << boxen.requests()[0].text.toStdString();
  EXPECT_EQ(boxtext(), QStringLiteral("Müller, Hans"));
  const auto personen = lies("person.fct");
  ASSERT_EQ(personen.size(), 3u);
  EXPECT_EQ(personen[2]["PATNR"], "4712");
  EXPECT_EQ(lies("cmddat1.fct").size(), 3u);
  EXPECT_EQ(lies("cmddat2.fct").size(), 3u);
}

// A folder where a table was: the patient is not taken over, and the user learns why (the
// file, not a lock nobody holds).
TEST_F(LaufendeKopie, AFolderInPlaceOfATableIsNamedAsTheReasonThePatientIsNotTakenOver) {
  ASSERT_TRUE(Main(0));
  const QString befund = datenordner() + "cmddat2.fct";
  ASSERT_TRUE(QFile::rename(befund, befund + ".weg"));
  ASSERT_TRUE(QDir().mkdir(befund));

  boxen.answer(platform::MsgResult::OK);
  boxen.answer(platform::MsgResult::OK);
  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(neu), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(neu).isEmpty(); }));
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=1");
  ASSERT_EQ(boxen.requests().size(), 2u);
  const QString grund = boxen.requests()[1].text;
  EXPECT_FALSE(grund.contains(QStringLiteral("gesperrt"))) << grund.toStdString();
  EXPECT_TRUE(grund.contains(befund)) << grund.toStdString();
  EXPECT_TRUE(grund.contains(QStringLiteral("Müller, Hans (Nr. 4712)"))) << grund.toStdString();
  EXPECT_EQ(boxtext(), "Albers, Anna");
  EXPECT_EQ(lies("person.fct").size(), 2u);
}

// The patient waits behind a dialog, then the user ends the program: the practice program
// must not wait for an acknowledgement that never comes, and the user learns who was not
// taken over.
TEST_F(LaufendeKopie, EndingWhileAPatientWaitsAcknowledgesItAsNotTakenOver) {
  ASSERT_TRUE(Main(0));
  const QByteArray vorher = tabellen();
  {
    QDialog dialog(fhauptform);
    dialog.setModal(true);
    dialog.show();
    const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
    EXPECT_EQ(zweiter_start(neu), 0) << ausgabe.toStdString();
    warte(300);
    EXPECT_EQ(quittung(neu), "");

    boxen.answer(platform::MsgResult::OK);
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=1");
  }
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_TRUE(boxen.requests()[0].text.contains(QStringLiteral("Müller, Hans (Nr. 4712)")))
      << boxen.requests()[0].text.toStdString();
  EXPECT_EQ(tabellen(), vorher);
}

// No further record set can be numbered: the running copy says why and who was not taken
// over, acknowledges so, and stays on the patient it showed.
TEST_F(LaufendeKopie, NumbersUsedUpTheOpenWindowStaysOnItsPatient) {
  Satz albers = satz("1", "Albers", "Anna");
  albers.patnr = "100";
  albers.befund = befund({0, 2});
  Satz grenze = satz("2147483647", "Limit", "Lena");
  grenze.patnr = "200";
  schreibeTabellen({albers, grenze});
  ASSERT_TRUE(Main(0));
  const QByteArray vorher = tabellen();

  boxen.answer(platform::MsgResult::OK);
  boxen.answer(platform::MsgResult::OK);
  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(neu), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(neu).isEmpty(); }));
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=1");
  ASSERT_EQ(boxen.requests().size(), 2u);
  EXPECT_TRUE(boxen.requests()[0].text.contains("kein weiterer Datensatz"))
      << boxen.requests()[0].text.toStdString();
  EXPECT_TRUE(boxen.requests()[1].text.contains(QStringLiteral("Müller, Hans (Nr. 4712)")))
      << boxen.requests()[1].text.toStdString();
  EXPECT_EQ(tabellen(), vorher);
  frmHaupt& f = *fhauptform;
  EXPECT_EQ(boxtext(), "Albers, Anna");
  EXPECT_EQ(f.txt_nachname->text().trimmed(), "Albers");
  EXPECT_TRUE(f.chkmnu[0]->isChecked());
  EXPECT_TRUE(f.chkmnu[2]->isChecked());

  // A tick now is still Albers'.
  const auto befund_vorher = lies("cmddat2.fct");
  f.mstmenu->setCurrentIndex(1);
  f.chkmnu[1]->setChecked(true);
  const auto befund_nachher = lies("cmddat2.fct");
  ASSERT_EQ(befund_nachher.size(), 2u);
  EXPECT_NE(befund_nachher[0], befund_vorher[0]);
  EXPECT_EQ(befund_nachher[1], befund_vorher[1]);
}

// The practice program's button is pressed while the program, started by hand, is still
// starting: the patient waits for that copy's window, and that copy goes on running.
TEST_F(LaufendeKopie, APatientHandedOverDuringTheStartUpOfACopyStartedByHandReachesIt) {
  setze_kommandozeile(QStringList{});
  // The first step of this copy's start-up.
  ASSERT_FALSE(gib_uebergabe_an_laufende_kopie());

  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(neu), 0) << ausgabe.toStdString();
  EXPECT_EQ(quittung(neu), "");

  ASSERT_TRUE(Main(0));
  EXPECT_TRUE(bis([&] { return !quittung(neu).isEmpty(); }));
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=0");
  EXPECT_EQ(boxtext(), QStringLiteral("Müller, Hans"));
  EXPECT_EQ(lies("person.fct").size(), 3u);
  EXPECT_TRUE(boxen.requests().empty());
}

// A later start handed its patient over, then the start-up of this copy ends on its own (the
// tables are not found and no other folder is picked): the practice program must not wait for
// an acknowledgement that never comes, and the user learns who was not taken over.
TEST_F(LaufendeKopie, AStartUpThatEndsOnItsOwnAcknowledgesThePatientHandedOverMeanwhile) {
  setze_kommandozeile(QStringList{});
  ASSERT_FALSE(gib_uebergabe_an_laufende_kopie());
  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(neu), 0) << ausgabe.toStdString();
  EXPECT_EQ(quittung(neu), "");

  ASSERT_TRUE(QFile::remove(datenordner() + "cmddat2.fct"));
  // The reports on the way (the blank tables cannot be made either) and the folder choice.
  for (int i = 0; i < 4; ++i)
    dialoge.then([](QDialog& d) {
      if (auto* fehler = qobject_cast<frmError*>(&d)) return fehler->cmdOK->click();
      auto* wahl = qobject_cast<QFileDialog*>(&d);
      ASSERT_NE(wahl, nullptr) << d.windowTitle().toStdString();
      wahl->reject();
    });
  boxen.answer(platform::MsgResult::OK);  // the tables are not found
  boxen.answer(platform::MsgResult::OK);  // the patient is not taken over
  EXPECT_FALSE(Main(0));
  EXPECT_EQ(abgebrochen, 1);
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=1");
  ASSERT_EQ(boxen.requests().size(), 2u);
  EXPECT_EQ(boxen.requests()[1].text,
            QStringLiteral("Das Programm wird beendet, deshalb kann der übergebene Patient "
                           "Müller, Hans (Nr. 4712) nicht übernommen werden."));
}

// The practice program names a file that is not there while a copy runs (started by hand, the
// real program): this start says once what it was given and ends, without the lock message and
// without a window; the running copy goes on as it was and takes the next patient.
TEST_F(LaufendeKopie, AFileThatIsNotThereIsNamedOnceAndTheRunningCopyGoesOn) {
  QProcess erste;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", laufzeit.path());
  env.insert("XDG_CONFIG_HOME", einstellungen.path() + "/config");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  erste.setProcessEnvironment(env);
  erste.setProcessChannelMode(QProcess::ForwardedChannels);
  erste.start(programm, {});
  ASSERT_TRUE(erste.waitForStarted(10000));
  // It listens from its first step on, before its window is there.
  ASSERT_TRUE(bis([] { return QFileInfo::exists(platform::instanceSocketPath()); }));
  const QByteArray vorher = tabellen();

  const QString fehlt = QDir::cleanPath(programmordner() + "/../Neuer Ordner/pb.ini");
  setze_kommandozeile(QStringList{fehlt});
  boxen.answer(platform::MsgResult::OK);
  EXPECT_FALSE(Main(0));
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(boxen.requests()[0].text,
            QStringLiteral("Die übergebene Patientendatei %1 wurde nicht gefunden, deshalb wird "
                           "kein Patient übernommen.")
                .arg(fehlt));
  EXPECT_TRUE(fhauptform == nullptr || !fhauptform->isVisible());
  EXPECT_EQ(tabellen(), vorher);
  EXPECT_EQ(erste.state(), QProcess::Running);

  const QString neu = datei("neu.ini", patientendatei("4712", "M\xFCller", "Hans"));
  EXPECT_EQ(zweiter_start(neu), 0) << ausgabe.toStdString();
  EXPECT_TRUE(bis([&] { return !quittung(neu).isEmpty(); }));
  EXPECT_EQ(quittung(neu), "READY=1 ERRORLEVEL=0");
  EXPECT_TRUE(bis([&] { return lies("person.fct").size() == 3u; }));
  EXPECT_EQ(erste.state(), QProcess::Running);
  erste.kill();
  erste.waitForFinished(5000);
}
