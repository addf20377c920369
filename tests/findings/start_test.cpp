// The real start-up (Main) in a temporary program folder: splash wait 0, scripted message
// boxes and dialogs, the end of the program hooked so that the test goes on.
#include "app/programmstart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <optional>
#include <unistd.h>

#include "datastore/DB_Interface.h"
#include "datastore/dbpfad.h"
#include "datastore/semaphore.h"
#include "findings/start.h"
#include "fixtures/sperrhalter.h"
#include "fixtures/start_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmSplash.h"
#include "mainwindow/frmneuerPatient.h"
#include "mainwindow/hauptform_laden.h"
#include "platform/instance.h"
#include "support/frmError.h"
#include "vdds/vdds_import.h"

// Gives gtest a way to print QString values in failure messages: each is shown as its UTF-8 text
// between double quotes.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

// A patient with a practice number and the findings items present.
Satz patient(const QString& nr, const QString& nachname, const QString& vorname,
             const QString& patnr, std::initializer_list<int> vorhanden) {
  // Starts from the fixtures' satz(), then adds the practice number and the findings from the item
  // indices in vorhanden; for example {0, 3} comes back from haken() as ticks 0 and 3 set.
  Satz s = satz(nr, nachname, vorname);
  s.patnr = patnr;
  s.befund = befund(vorhanden);
  return s;
}

// Each test runs the real Main(0) against the harness's program and data folders, with message
// boxes answered through boxen.answer and dialogs handled through dialoge.then.
class Start : public StartHarness {
 protected:
  void SetUp() override {
    // The harness must set up without a fatal failure before any templates are written; otherwise
    // this SetUp stops here.
    ASSERT_NO_FATAL_FAILURE(StartHarness::SetUp());
    // Empty templates in the program folder give a start with an empty data folder something to
    // copy; tests that need the copy to fail delete one of them first.
    schreibeTabellen(programmordner() + "/", {}, {}, {});  // empty templates
  }

  // Three patients; CMDDAT1 and CMDDAT2 hold their sets in other orders than PERSON.
  void drei_patienten() {
    // The lists go to PERSON, CMDDAT1 and CMDDAT2 in that order, so Albers is first in PERSON but
    // second in CMDDAT1 and third in CMDDAT2; the tests then check that each table's current
    // record has Albers's Datnummer, not the record at the same position.
    schreibeTabellen(datenordner(), {albers, berg, corbach}, {corbach, berg, albers},
                     {berg, corbach, albers});
  }

  // The patient a practice program hands over: its file named on the command line.
  void uebergib(const QByteArray& patient_ini) {
    // The file is written exactly as given, with its CRLF line ends, and closed so its bytes are
    // on disk before it is named as the only command-line argument.
    const QString datei = programmordner() + "/patient.ini";
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(patient_ini);
    f.close();
    setze_kommandozeile(QStringList{datei});
  }

  // Index k holds chkmnu[k]; one array comparison shows all six ticks when a test fails.
  static std::array<bool, 6> haken() {
    std::array<bool, 6> h{};
    for (int k = 0; k < 6; ++k) h[k] = fhauptform->chkmnu[k]->isChecked();
    return h;
  }
  // The patient box text, "Surname, Forename" in every test below.
  static QString boxtext() { return fhauptform->cbopatienten->currentText(); }

  // Ends the file-open dialog with a file of ordner, or cancels it (empty ordner); closes the
  // error dialogs before it. Records what it saw.
  void ordnerwahl(const QString& ordner) {
    // Eight handlers are queued because each error dialog before the file dialog uses one; the
    // handler that meets the file dialog ends it.
    for (int i = 0; i < 8; ++i)
      dialoge.then([this, ordner](QDialog& d) {
        // Error dialogs are counted and closed with OK, so the start-up goes on to the file
        // dialog.
        if (auto* fehler = qobject_cast<frmError*>(&d)) {
          ++fehlerdialoge;
          fehler->cmdOK->click();
          return;
        }
        auto* f = qobject_cast<QFileDialog*>(&d);
        // Any dialog other than an error or file dialog fails the test, naming its window title.
        ASSERT_NE(f, nullptr) << d.windowTitle().toStdString();
        dateidialog_titel = f->windowTitle();
        dateidialog_ordner = f->directory().absolutePath();
        // Taken while the picker is open: whether closing the last window would end the
        // application at that moment.
        beenden_erlaubt = QGuiApplication::quitOnLastWindowClosed();
        // An empty ordner cancels the picker; otherwise ordner must end with a slash, because the
        // file name is appended to it directly.
        if (ordner.isEmpty()) {
          f->reject();
        } else {
          f->selectFile(ordner + "cmddat1.fct");
          static_cast<QDialog*>(f)->accept();
        }
      });
  }

  // Record numbers 1 to 3, practice numbers 100 to 300 and findings that do not overlap ({0,3},
  // {1,2}, {4,5}), so each tick pattern belongs to one patient only.
  Satz albers = patient("1", "Albers", "Anna", "100", {0, 3});
  Satz berg = patient("2", "Berg", "Bernd", "200", {1, 2});
  Satz corbach = patient("3", "Corbach", "Carl", "300", {4, 5});

  int fehlerdialoge = 0;
  QString dateidialog_titel, dateidialog_ordner;
  // Starts true, so a test expecting false fails when the picker never opened.
  bool beenden_erlaubt = true;
};

// removeRecursively leaves no data folder; Main must create it with the three tables and sem.fct,
// write dbpfad.ini, take the lock and show the empty window without a single message box.
TEST_F(Start, FirstStartCreatesTheDataFolderAndShowsTheBlankFirstSet) {
  ASSERT_TRUE(QDir(datenordner()).removeRecursively());

  ASSERT_TRUE(Main(0));

  for (const char* datei : {"person.fct", "cmddat1.fct", "cmddat2.fct", "sem.fct"})
    EXPECT_TRUE(QFile::exists(datenordner() + datei)) << datei;
  EXPECT_TRUE(QFile::exists(programmordner() + "/dbpfad.ini"));
  EXPECT_TRUE(semaphore_gesetzt);
  // Nothing was appended to the empty tables.
  EXPECT_TRUE(lies("person.fct").empty());
  EXPECT_TRUE(lies("cmddat1.fct").empty());
  EXPECT_TRUE(lies("cmddat2.fct").empty());
  ASSERT_NE(fhauptform, nullptr);
  EXPECT_TRUE(fhauptform->isVisible());
  // The splash is unloaded once the start-up has finished.
  EXPECT_EQ(frmSplash::geladen(), nullptr);
  EXPECT_EQ(boxtext(), "");
  EXPECT_EQ(fhauptform->txt_nachname->text().trimmed(), "");
  EXPECT_EQ(haken(), (std::array<bool, 6>{}));
  EXPECT_EQ(fhauptform->mstmenu->currentIndex(), 0);
  // Back to true after the start, while the picker test sees false during the open dialog.
  EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
  EXPECT_TRUE(boxen.requests().empty());
}

// Albers's findings {0,3} must show as ticks 0 and 3 even though CMDDAT1 and CMDDAT2 hold Albers
// at other positions.
TEST_F(Start, ShowsPersonRecordOneWithItsOwnFindings) {
  drei_patienten();

  ASSERT_TRUE(Main(0));

  EXPECT_EQ(boxtext(), "Albers, Anna");
  EXPECT_EQ(fhauptform->txt_nachname->text(), "Albers");
  EXPECT_EQ(haken(), (std::array<bool, 6>{true, false, false, true, false, false}));
  for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"})
    EXPECT_EQ(datenbank().hole_datum(t, "Datnummer"), "1") << t;
  EXPECT_EQ(satzzeiger_cmddat2, 1);
  EXPECT_FALSE(patientenbox_wird_gefuellt);
  EXPECT_EQ(fhauptform->cbopatienten->count(), 3);
}

// PATID 300 is Corbach's practice number; his findings {4,5} give ticks 4 and 5.
TEST_F(Start, HandedOverPatientIsShownAndATickChangesOnlyItsFindings) {
  drei_patienten();
  ASSERT_NO_FATAL_FAILURE(
      uebergib("[Patient]\r\nPATID=300\r\nLASTNAME=Corbach\r\nFIRSTNAME=Carl\r\n"));

  ASSERT_TRUE(Main(0));

  EXPECT_EQ(boxtext(), "Corbach, Carl");
  EXPECT_EQ(fhauptform->txt_nachname->text(), "Corbach");
  EXPECT_EQ(haken(), (std::array<bool, 6>{false, false, false, false, true, true}));
  const auto vorher = lies("cmddat2.fct");
  // The files are read right after setChecked without waiting, so the write-back has to happen
  // within this call.
  fhauptform->chkmnu[0]->setChecked(true);
  const auto nachher = lies("cmddat2.fct");
  // Corbach sits at index 1 of CMDDAT2 ({berg, corbach, albers}); only that record may change.
  // Item k maps to field T(1341+2k): the new tick 0 sets T1341, and Corbach's item 5 keeps T1351.
  ASSERT_EQ(nachher.size(), 3u);
  EXPECT_EQ(nachher[0], vorher[0]);
  EXPECT_EQ(nachher[2], vorher[2]);
  EXPECT_EQ(nachher[1]["DATNUMMER"], "3");
  EXPECT_EQ(nachher[1]["T1341"], "J");
  EXPECT_EQ(nachher[1]["T1351"], "J");
}

// A set that has a practice number but blank names (as a hand-over by number alone used to
// make them) is a patient all the same: the next new patient must not take it over.
TEST_F(Start, ASetWithANumberButNoNamesKeepsItsFindingsWhenANewPatientComes) {
  // Record 4 has practice number 8001 and blank names; its findings {0,4} appear in CMDDAT2 as
  // T1341 and T1349 set to J.
  const Satz namenlos = patient("4", "", "", "8001", {0, 4});
  schreibeTabellen(datenordner(), {albers, berg, corbach, namenlos},
                   {corbach, berg, albers, namenlos}, {berg, corbach, albers, namenlos});

  ASSERT_TRUE(Main(0));

  const QString nummer = "4";
  // Looks up the CMDDAT2 record by DATNUMMER wherever it lies, and gives an empty map if none
  // exists, which then no longer equals angehakt.
  auto befund_von = [&] {
    for (const auto& r : lies("cmddat2.fct"))
      if (r["DATNUMMER"] == nummer) return r;
    return QMap<QString, QString>();
  };
  const auto angehakt = befund_von();
  ASSERT_EQ(angehakt["T1341"], "J");
  ASSERT_EQ(angehakt["T1349"], "J");

  // Fills in and confirms the new-patient dialog that the button opens; warte lets the queued
  // events run before the checks.
  dialoge.then([](QDialog& d) {
    auto* np = qobject_cast<frmneuerPatient*>(&d);
    ASSERT_NE(np, nullptr) << d.windowTitle().toStdString();
    np->txt_npvorname->setText("Erika");
    np->txt_npnachname->setText("Meier");
    klick(np->cmdNPOK);
  });
  klick(fhauptform->cmd_neuer_patient);
  warte();

  EXPECT_EQ(befund_von(), angehakt);
  const auto person = lies("person.fct");
  // The nameless set stays fourth with number 4, and Meier is appended as a fifth record with
  // another number.
  ASSERT_EQ(person.size(), 5u);
  EXPECT_EQ(person[3]["PATNR"], "8001");
  EXPECT_EQ(person[3]["DATNUMMER"], nummer);
  EXPECT_EQ(person[4]["NACHNAME"], "Meier");
  EXPECT_NE(person[4]["DATNUMMER"], nummer);
}

// PERSON record 1 has no findings records: they are added when this copy may write; otherwise
// the findings show blank and another set's records are neither shown nor written.
TEST_F(Start, FirstPatientWithoutFindingsRecordsNeverUsesAnotherSet) {
  // Two passes, writable then locked; the form, database and lock are reset at the end of each, so
  // the second Main starts afresh.
  for (const bool gesperrt : {false, true}) {
    SCOPED_TRACE(gesperrt ? "locked" : "writable");
    // Albers is PERSON record 1, but both findings tables hold only Berg's record, so Albers has
    // no findings records.
    schreibeTabellen(datenordner(), {albers, berg}, {berg}, {berg});
    std::optional<Sperrhalter> andere_kopie;
    if (gesperrt) {
      // Sperrhalter keeps sem.fct locked for the whole pass; the start-up's lock message is
      // answered with OK.
      andere_kopie.emplace(datenordner() + "sem.fct");
      boxen.answer(platform::MsgResult::OK);
    }

    ASSERT_TRUE(Main(0));

    EXPECT_EQ(boxtext(), "Albers, Anna");
    EXPECT_EQ(haken(), (std::array<bool, 6>{})) << "not Berg's findings";
    // Berg's only record is kept so the check can show that Albers's tick on item 5 leaves it
    // unchanged.
    const auto berg_vorher = lies("cmddat2.fct")[0];
    fhauptform->chkmnu[5]->setChecked(true);
    const auto cmddat1 = lies("cmddat1.fct"), cmddat2 = lies("cmddat2.fct");
    EXPECT_EQ(cmddat2[0], berg_vorher);
    // Locked: nothing is appended. Writable: each table gets a second record with DATNUMMER 1, and
    // item 5 lands there as T1351.
    if (gesperrt) {
      EXPECT_EQ(cmddat1.size(), 1u);
      EXPECT_EQ(cmddat2.size(), 1u);
    } else {
      ASSERT_EQ(cmddat2.size(), 2u);
      EXPECT_EQ(cmddat1.size(), 2u);
      EXPECT_EQ(cmddat1[1]["DATNUMMER"], "1");
      EXPECT_EQ(cmddat2[1]["DATNUMMER"], "1");
      EXPECT_EQ(cmddat2[1]["T1351"], "J");
    }
    zerstoere_hauptform();
    setze_datenbank_zurueck();
    loesche_semaphore();
  }
}

// Exactly one message box, with this exact text, title, icon and button, and semaphore_gesetzt
// stays false.
TEST_F(Start, LockHeldByAnotherProcessIsReportedAndATickWritesNothing) {
  drei_patienten();
  Sperrhalter andere_kopie(datenordner() + "sem.fct");
  boxen.answer(platform::MsgResult::OK);

  ASSERT_TRUE(Main(0));

  ASSERT_EQ(boxen.requests().size(), 1u);
  const auto& box = boxen.requests()[0];
  EXPECT_EQ(box.text, QStringLiteral("Die Datenbanken sind gesperrt, bitte beenden Sie erst die "
                                     "weitere Instanz. Speichern neuer Werte ist nicht möglich."));
  EXPECT_EQ(box.title, "Vorelin");
  EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(box.buttons, platform::MsgButtons::OK);
  EXPECT_FALSE(semaphore_gesetzt);
  EXPECT_EQ(boxtext(), "Albers, Anna");

  // Comparing the bytes before and after a tick shows that nothing was written, not even the
  // unchanged record.
  const QByteArray vorher = bytes("person.fct") + bytes("cmddat2.fct");
  fhauptform->chkmnu[1]->setChecked(true);
  EXPECT_EQ(bytes("person.fct") + bytes("cmddat2.fct"), vorher);
}

// A patient handed over at the start while another copy holds the lock. A message about the
// hand-over is read over a window that already shows one stored patient, box and fields of
// the same set, never the form's unfilled texts; the tables stay as they were.
TEST_F(Start, AHandOverMessageIsShownOverAStoredPatientNotOverAnUnfilledWindow) {
  // Joins box text, names, practice number and the three birth-date boxes into one string, so the
  // whole window can be compared at the moment a message shows.
  const auto fenster = [] {
    const frmHaupt& f = *fhauptform;
    return QStringLiteral("%1 | %2, %3 | %4 | %5.%6.%7")
        .arg(boxtext(), f.txt_nachname->text().trimmed(), f.txt_vorname->text().trimmed(),
             f.txt_patnr->text().trimmed(), f.cbo_geb_tag->currentText(),
             f.cbo_geb_monat->currentText(), f.cbo_geb_jahr->currentText());
  };
  const QString albers_fenster = "Albers, Anna | Albers, Anna | 100 | 05.03.1960";
  const QString corbach_fenster = "Corbach, Carl | Corbach, Carl | 300 | 05.03.1960";
  // errorlevel is the value the start-up must write back into the handed-over file.
  struct Fall {
    const char* name;
    QByteArray patient_ini;  // empty: the command line names a file that is not there
    bool gesperrt;
    QString meldung;  // the hand-over's message, empty for none
    QString angezeigt;
    const char* errorlevel;
  };
  // New patient while locked: message, Albers shown, ERRORLEVEL 1. Stored patient while locked: no
  // hand-over message, Corbach shown, ERRORLEVEL 0. Missing file: its own message, Albers shown.
  const Fall faelle[] = {
      {"new patient, locked",
       "[Patient]\r\nPATID=4712\r\nLASTNAME=M\xFCller-L\xFC"
       "denscheidt-Oberhausener\r\nFIRSTNAME=Hans\r\nBIRTHDAY=19590317\r\nSEX=M\r\n",
       true,
       QStringLiteral("Die Datenbanken sind gesperrt, deshalb kann der übergebene Patient "
                      "Müller-Lüdenscheidt-Oberhausener, Hans (Nr. 4712) nicht übernommen "
                      "werden."),
       albers_fenster, "1"},
      {"stored patient, locked",
       "[Patient]\r\nPATID=300\r\nLASTNAME=Corbach\r\nFIRSTNAME=Carl\r\nBIRTHDAY=19590317\r\n",
       true, QString(), corbach_fenster, "0"},
      {"no such file", "", false, QString(), albers_fenster, ""},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    drei_patienten();
    const QString datei = programmordner() + "/patient.ini";
    // Removes the file left by an earlier pass, so the missing-file case really lacks it.
    QFile::remove(datei);
    if (fall.patient_ini.isEmpty())
      setze_kommandozeile(QStringList{datei});
    else
      ASSERT_NO_FATAL_FAILURE(uebergib(fall.patient_ini));
    QString meldung = fall.meldung;
    // The missing-file text holds the full path, so it is built here rather than in the table.
    if (fall.patient_ini.isEmpty())
      meldung = QStringLiteral("Die übergebene Patientendatei %1 wurde nicht gefunden, deshalb "
                               "wird kein Patient übernommen.")
                    .arg(datei);
    const QByteArray vorher = bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");
    std::optional<Sperrhalter> andere_kopie;
    // Answers are queued in the order the boxes appear: the lock message first, then the hand-over
    // message.
    if (fall.gesperrt) {
      andere_kopie.emplace(datenordner() + "sem.fct");
      boxen.answer(platform::MsgResult::OK);  // the start-up's lock message
    }
    if (!meldung.isEmpty()) boxen.answer(platform::MsgResult::OK);
    QStringList beim_zeigen;
    // The window is captured when the hand-over message is shown; the hook is cleared after Main
    // so later boxes are not recorded.
    boxen.onShow([&](const platform::MsgRequest& r) {
      if (r.text == meldung) beim_zeigen << fenster();
    });
    const size_t boxen_vorher = boxen.requests().size();

    ASSERT_TRUE(Main(0));
    boxen.onShow({});

    // New patient while locked gives 2 boxes, stored patient while locked 1, missing file 1.
    ASSERT_EQ(boxen.requests().size() - boxen_vorher,
              (fall.gesperrt ? 1u : 0u) + (meldung.isEmpty() ? 0u : 1u));
    if (!meldung.isEmpty()) {
      EXPECT_EQ(boxen.requests().back().text, meldung);
      EXPECT_EQ(beim_zeigen, QStringList{fall.angezeigt}) << "the window behind the message";
    }
    EXPECT_EQ(fenster(), fall.angezeigt);
    EXPECT_EQ(haken(), fall.angezeigt == albers_fenster
                           ? (std::array<bool, 6>{true, false, false, true, false, false})
                           : (std::array<bool, 6>{false, false, false, false, true, true}));
    EXPECT_EQ(bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct"), vorher);
    // Only the cases with a file expect the ERRORLEVEL line, with its CRLF, written back into it.
    if (!fall.patient_ini.isEmpty()) {
      QFile f(datei);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_TRUE(f.readAll().contains(QByteArray("ERRORLEVEL=") + fall.errorlevel + "\r\n"));
    }
    zerstoere_hauptform();
    setze_datenbank_zurueck();
    loesche_semaphore();
  }
}

// Tables copied from a Windows machine keep their upper-case names, the lock file too: the
// start opens them, a tick writes into them (or nothing while another copy holds SEM.FCT), and
// no lower-case copies or templates appear beside them.
TEST_F(Start, UpperCaseTableFilesAreUsedUnderTheirOwnNames) {
  // Sorted by name; QDir::Hidden also lists hidden files, so any extra file, lower-case copy or
  // template would break the comparison.
  const QStringList gross = {"CMDDAT1.FCT", "CMDDAT2.FCT", "PERSON.FCT", "SEM.FCT"};
  for (const bool gesperrt : {false, true}) {
    SCOPED_TRACE(gesperrt ? "locked" : "writable");
    // The data folder is recreated in each pass, so no file from the first pass can remain.
    ASSERT_TRUE(QDir(datenordner()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(datenordner()));
    drei_patienten();
    for (const char* name : {"person.fct", "cmddat1.fct", "cmddat2.fct"})
      ASSERT_TRUE(QFile::rename(datenordner() + name, datenordner() + QString(name).toUpper()));
    QFile sem(datenordner() + "SEM.FCT");
    ASSERT_TRUE(sem.open(QIODevice::WriteOnly));
    sem.close();
    const size_t boxen_vorher = boxen.requests().size();
    std::optional<Sperrhalter> andere_kopie;
    if (gesperrt) {
      andere_kopie.emplace(datenordner() + "SEM.FCT");
      boxen.answer(platform::MsgResult::OK);
    }

    ASSERT_TRUE(Main(0));

    // Locked: exactly one new box, and semaphore_gesetzt is set only when writable.
    EXPECT_EQ(boxen.requests().size() - boxen_vorher, gesperrt ? 1u : 0u);
    EXPECT_EQ(semaphore_gesetzt, !gesperrt);
    EXPECT_EQ(boxtext(), "Albers, Anna");
    EXPECT_EQ(haken(), (std::array<bool, 6>{true, false, false, true, false, false}));
    const QByteArray vorher = bytes("CMDDAT2.FCT");
    // Item 1 is T1343. Albers is at index 2 of CMDDAT2, so the tick lands in that existing record
    // and the table keeps three records.
    fhauptform->chkmnu[1]->setChecked(true);
    if (gesperrt) {
      EXPECT_EQ(bytes("CMDDAT2.FCT"), vorher);
    } else {
      const auto cmddat2 = lies("CMDDAT2.FCT");
      ASSERT_EQ(cmddat2.size(), 3u);
      EXPECT_EQ(cmddat2[2]["DATNUMMER"], "1");
      EXPECT_EQ(cmddat2[2]["T1343"], "J");
    }
    EXPECT_EQ(QDir(datenordner()).entryList(QDir::Files | QDir::Hidden, QDir::Name), gross);
    zerstoere_hauptform();
    setze_datenbank_zurueck();
    loesche_semaphore();
  }
}

TEST_F(Start, MissingTablesAreTakenFromAFolderThePickerChoosesForThisRunOnly) {
  // Without person.fct the template copy fails, which leads the start-up to the error dialog and
  // then the picker.
  QFile::remove(programmordner() + "/person.fct");  // no template, so the tables stay missing
  // cleanPath gives a folder beside the program folder; the trailing slash is needed by ordnerwahl
  // and compared with dbpfad.
  const QString anders = QDir::cleanPath(programmordner() + "/../anders") + "/";
  ASSERT_TRUE(QDir().mkpath(anders));
  schreibeTabellen(anders, {berg}, {berg}, {berg});
  ordnerwahl(anders);

  ASSERT_TRUE(Main(0));

  EXPECT_GE(fehlerdialoge, 1) << "the failed template copy is reported";
  EXPECT_EQ(dateidialog_titel, QStringLiteral("Bitte wählen Sie die Datenbankperson aus"));
  EXPECT_EQ(dateidialog_ordner, QDir(programmordner()).absolutePath());
  EXPECT_FALSE(beenden_erlaubt) << "no window closing may end the start-up here";
  EXPECT_EQ(dbpfad, anders);
  EXPECT_EQ(boxtext(), "Berg, Bernd");
  // Berg's findings {1,2}.
  EXPECT_EQ(haken(), (std::array<bool, 6>{false, true, true, false, false, false}));
  QFile zeiger(programmordner() + "/dbpfad.ini");
  ASSERT_TRUE(zeiger.open(QIODevice::ReadOnly));
  // dbpfad.ini exists after the start but holds no trace of the chosen folder.
  EXPECT_FALSE(zeiger.readAll().contains("anders")) << "the choice is not stored";
}

TEST_F(Start, CancelledPickerEndsTheProgramWithItsMessage) {
  // With cmddat2.fct missing from the templates and the picker cancelled, Main returns false after
  // one message box.
  QFile::remove(programmordner() + "/cmddat2.fct");
  ordnerwahl(QString());
  boxen.answer(platform::MsgResult::OK);

  EXPECT_FALSE(Main(0));

  ASSERT_EQ(boxen.requests().size(), 1u);
  const auto& box = boxen.requests()[0];
  EXPECT_EQ(box.text, "Das Programm kann die drei Datenbanken person, cmddat1 und cmddat2 nicht "
                      "finden. Deshalb bricht es jetzt ab.");
  EXPECT_EQ(box.title, "Trelvano");
  EXPECT_EQ(box.icon, platform::MsgIcon::None);
  // One abort and no closing screen: the program ends without the unload.
  EXPECT_EQ(abgebrochen, 1);
  EXPECT_EQ(entladen_beendet, 0) << "no closing screen";
  EXPECT_FALSE(semaphore_gesetzt) << "the lock goes with the program";
  // The main form was created but is never shown.
  ASSERT_NE(fhauptform, nullptr);
  EXPECT_FALSE(fhauptform->isVisible());
}

// The probe reports a running instance; it also records whether the window was already visible
// with Albers when asked, which proves that this last probe runs after the window is filled.
TEST_F(Start, SecondCopyOnThisMachineIsToldAndEndsThroughTheUnload) {
  drei_patienten();
  bool gefuellt_vor_dem_test = false;
  // Asked first at the very start as well (a later start may hand a patient over meanwhile);
  // the test that ends this start comes last.
  platform::setPreviousInstanceProbe([&] {
    gefuellt_vor_dem_test = fhauptform && fhauptform->isVisible() && boxtext() == "Albers, Anna";
    return true;
  });
  boxen.answer(platform::MsgResult::OK);
  // The closing screen is the only dialog; rejecting it lets Main return, and dialoge.titles
  // counts it.
  dialoge.then([](QDialog& ende) { ende.reject(); });  // the closing screen

  EXPECT_FALSE(Main(0));

  EXPECT_TRUE(gefuellt_vor_dem_test) << "the test comes last";
  ASSERT_EQ(boxen.requests().size(), 1u);
  const auto& box = boxen.requests()[0];
  EXPECT_EQ(box.text, "Dieses Programm ist bereits gestartet, deshalb bricht dieser Start jetzt "
                      "ab.");
  EXPECT_EQ(box.title, "Trelvano");
  EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(entladen_beendet, 1);
  EXPECT_EQ(dialoge.titles.size(), 1u);
  EXPECT_FALSE(semaphore_gesetzt);
}

// Plain test without the fixture: probeInstanceLock gives false while this process can take or
// already holds the lock, and true while Sperrhalter holds it.
TEST(InstanceProbe, AnotherProcessHoldingTheLockIsAPreviousInstance) {
  QTemporaryDir tmp;
  const QString eigene = tmp.path() + "/a.instance", fremde = tmp.path() + "/b.instance";
  EXPECT_FALSE(platform::probeInstanceLock(eigene));
  EXPECT_FALSE(platform::probeInstanceLock(eigene)) << "this copy's own lock";
  // Released so that the next probe, on another path, starts without a lock of its own.
  platform::releaseInstanceLock();
  {
    Sperrhalter andere_kopie(fremde);
    EXPECT_TRUE(platform::probeInstanceLock(fremde));
  }
  // Once Sperrhalter is destroyed the lock is free again, so the probe sees no other instance.
  EXPECT_FALSE(platform::probeInstanceLock(fremde)) << "gone with the other process";
  platform::releaseInstanceLock();
  // The default path is per user: it ends with the numeric user id from getuid.
  EXPECT_TRUE(platform::instanceLockPath().endsWith(QStringLiteral("/trelvano-%1.instance")
                                                        .arg(::getuid())));
}

}  // namespace
