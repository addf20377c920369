// Patient data and the notes file through the real main window and the real files.
#include "findings/patientendaten.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "datastore/DB_Interface.h"
#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/richtextbox.h"
#include "support/frmError.h"

namespace {

const QString kMusterDatei = QStringLiteral("Muster1960030520100201.rtf");

// Fixture for the patient form: three records in PERSON and the two findings tables, the current
// one in the middle, with the real main window on top. Tests call fuelle_patientendaten,
// schreibe_patientendaten_zurueck and leere_felder directly and check the .fct tables and the
// notes files on disk.
class PatientendatenTest : public GuiHarness {
 protected:
  // Three record sets; the tables stand on the middle one, which `mitte` describes.
  void starte(Satz mitte) {
    // Records 1 and 3 are neighbours whose rows are checked to stay unchanged.
    schreibeTabellen({satz("1", "Anders"), mitte, satz("3", "Conrad")});
    oeffneTabellen();
    // All three tables are moved to record 2 before the window is shown.
    gehe_zu(2);
    f = zeigeFenster();
  }
  void starte() {
    Satz s = satz("2", "Muster");
    s.anrede = "Herr";
    starte(s);
  }

  // Moves PERSON, CMDDAT1 and CMDDAT2 to the same record number, so a patient always stands with
  // the findings of the same row.
  static void gehe_zu(int nr) {
    for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"})
      datenbank().gehe_zu_satz(QString::fromLatin1(t), nr);
  }

  platform::RichTextBox* notizen() const {
    return qobject_cast<platform::RichTextBox*>(f->txtnotizen);
  }

  // The files in the data folder besides the tables, hidden ones included, sorted.
  QStringList rtfDateien() const {
    QStringList namen;
    // Hidden files count too, so a dot-named or temporary notes file left behind would show up.
    for (const QString& n : QDir(datenordner()).entryList(QDir::Files | QDir::Hidden, QDir::Name))
      if (!n.endsWith(".fct")) namen << n;
    return namen;
  }

  // Every error report: the error dialog's details; the dialog is closed with "O&K".
  void erwarteFehler() {
    dialoge.then([this](QDialog& d) {
      auto* e = qobject_cast<frmError*>(&d);
      ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
      fehler << e->Details();
      e->cmdOK->click();
    });
  }

  frmHaupt* f = nullptr;
  QStringList fehler;
};

TEST_F(PatientendatenTest, FillShowsTheRecordAndWriteBackStoresTheBoxesAsTyped) {
  Satz s = satz("2", "Muster");
  s.anrede = "frau";  // only "Frau" exactly is Frau
  s.strasse = "Hauptstr. 1";
  s.plz = "53111";
  s.ort = "Bonn";
  s.patnr = "P7";
  s.sernr = "3";
  starte(s);
  const auto personVorher = lies("person.fct");
  const QByteArray cmd1Vorher = bytes("cmddat1.fct");

  // The fill only reads: person.fct is compared below, and no notes file may appear.
  fuelle_patientendaten();

  EXPECT_FALSE(wird_gefuellt);
  EXPECT_FALSE(f->opt_herrfrau[0]->isChecked());
  EXPECT_TRUE(f->opt_herrfrau[1]->isChecked());
  EXPECT_EQ(f->txt_titel->text(), " ");  // an empty field shows one blank
  EXPECT_EQ(f->txt_vorname->text(), "Hans");
  EXPECT_EQ(f->txt_nachname->text(), "Muster");
  EXPECT_EQ(f->txt_strasse->text(), "Hauptstr. 1");
  EXPECT_EQ(f->txt_patnr->text(), "P7");
  EXPECT_EQ(f->cbo_geb_tag->currentText(), "05");
  EXPECT_EQ(f->cbo_geb_monat->currentText(), "03");
  EXPECT_EQ(f->cbo_geb_jahr->currentText(), "1960");
  EXPECT_EQ(f->cbo_unt_tag->currentText(), "01");
  EXPECT_EQ(f->cbo_unt_monat->currentText(), "02");
  EXPECT_EQ(f->cbo_unt_jahr->currentText(), "2010");
  EXPECT_EQ(f->lstzeitpunkt->currentRow(), 3);
  EXPECT_EQ(f->sta_linie->panelText(1), "Patient: Muster, Hans");
  EXPECT_EQ(f->lblueberschrift_notizen->text(), " Notizen zu Muster, Hans");
  // Five blanks in panel 2 mark a record without notes, and "NOTIZ" one with notes. A write-back
  // leaves "" when the notes are empty or blank.
  EXPECT_EQ(f->sta_linie->panelText(2), "     ");
  EXPECT_EQ(notizen()->text(), "");
  EXPECT_EQ(lies("person.fct"), personVorher) << "the fill wrote";
  EXPECT_TRUE(rtfDateien().isEmpty());

  // Three edits for the write-back rules: leading blanks are kept, and both blank-only and empty
  // fields are stored empty in the table.
  f->txt_vorname->setText("  Hans");  // kept with its leading blanks
  f->txt_strasse->setText("   ");     // blank-only stays blank
  f->txt_ort->setText("");            // empty becomes one blank
  schreibe_patientendaten_zurueck();

  const auto person = lies("person.fct");
  EXPECT_EQ(person[1]["ANREDE"], "Herr");
  EXPECT_EQ(person[1]["VORNAME"], "  Hans");
  EXPECT_EQ(person[1]["NACHNAME"], "Muster");
  EXPECT_EQ(person[1]["GEEHRTER"], "");
  EXPECT_EQ(person[1]["STRASSE"], "");
  EXPECT_EQ(person[1]["ORT"], "");
  EXPECT_EQ(person[1]["PLZ"], "53111");
  EXPECT_EQ(person[1]["PATNR"], "P7");
  EXPECT_EQ(person[1]["GEBDATUM"], "05031960");
  EXPECT_EQ(person[1]["UNTDATUM"], "01022010");
  EXPECT_EQ(person[1]["SERNR"], "3");
  // Neighbouring rows are unchanged; the write-back touches only the current record.
  EXPECT_EQ(person[0], personVorher[0]);
  EXPECT_EQ(person[2], personVorher[2]);
  // The name without its folder, cut to the field's width.
  EXPECT_EQ(lies("cmddat1.fct")[1]["TWWW11"], kMusterDatei.left(10));
  EXPECT_EQ(rtfDateien(), QStringList{kMusterDatei}) << "an empty notes box is saved too";
  EXPECT_EQ(f->sta_linie->panelText(2), "");
  EXPECT_EQ(f->sta_linie->panelText(1), "Patient: Muster, Hans");
  EXPECT_NE(bytes("cmddat1.fct"), cmd1Vorher);

  // Refilled from the table, "  Hans" shows without its leading blanks, and the empty STRASSE
  // shows as one blank.
  fuelle_patientendaten();
  EXPECT_EQ(f->txt_vorname->text(), "Hans");
  EXPECT_EQ(f->txt_strasse->text(), " ");
}

// The salutation is Frau only for the exact stored "Frau"; every other value, "frau", "FRAU" and
// "" included, selects Herr.
TEST_F(PatientendatenTest, SalutationIsFrauOnlyForFrauExactly) {
  starte();
  const struct {
    const char* gespeichert;
    bool frau;
  } faelle[] = {{"Frau", true}, {"frau", false}, {"FRAU", false}, {"", false}, {"Herr", false}};
  for (const auto& c : faelle) {
    datenbank().schreibe_datum("PERSON", "ANREDE", QString::fromUtf8(c.gespeichert));
    fuelle_patientendaten();
    EXPECT_EQ(f->opt_herrfrau[0]->isChecked(), c.frau) << c.gespeichert;
    EXPECT_EQ(f->opt_herrfrau[1]->isChecked(), !c.frau) << c.gespeichert;
    EXPECT_TRUE(f->sta_linie->panelText(1).startsWith(c.frau ? "Patientin: " : "Patient: "));
  }

  // Neither option chosen: stored as "Herr", but the line says "Patientin".
  platform::clearOptions({f->opt_herrfrau[0], f->opt_herrfrau[1]});
  // With neither option chosen, the table gets "Herr" while the status line says "Patientin", so
  // the two rules part for this state.
  schreibe_patientendaten_zurueck();
  EXPECT_EQ(lies("person.fct")[1]["ANREDE"], "Herr");
  EXPECT_EQ(f->sta_linie->panelText(1), "Patientin: Muster, Hans");

  f->opt_herrfrau[0]->setChecked(true);
  f->txt_titel->setText("  Dr.  med. ");
  schreibe_patientendaten_zurueck();
  EXPECT_EQ(lies("person.fct")[1]["ANREDE"], "Frau");
  // For the status line the title is trimmed and inner runs of blanks are collapsed: "  Dr.  med.
  // " becomes "Dr. med.".
  EXPECT_EQ(f->sta_linie->panelText(1), "Patientin: Muster, Dr. med. Hans");
}

// A first or last name that is empty or blank-only makes the write-back do nothing at all. Tables,
// notes files and both status panels stay as they were.
TEST_F(PatientendatenTest, BlankFirstNameOrSurnameWritesNothing) {
  starte();
  fuelle_patientendaten();
  const struct {
    const char* vorname;
    const char* nachname;
  } faelle[] = {{"  ", "Muster"}, {"Hans", ""}, {"Hans", "   "}, {"", ""}};
  for (const auto& c : faelle) {
    const QByteArray person = bytes("person.fct"), cmd1 = bytes("cmddat1.fct");
    f->txt_vorname->setText(QString::fromUtf8(c.vorname));
    f->txt_nachname->setText(QString::fromUtf8(c.nachname));
    f->txt_ort->setText("Neustadt");
    notizen()->setText("Notiz");
    // The panels are preset to "vorher", so any write to them would show.
    f->sta_linie->setPanelText(1, "vorher");
    f->sta_linie->setPanelText(2, "vorher");

    schreibe_patientendaten_zurueck();

    EXPECT_EQ(bytes("person.fct"), person) << c.vorname << "/" << c.nachname;
    EXPECT_EQ(bytes("cmddat1.fct"), cmd1);
    EXPECT_TRUE(rtfDateien().isEmpty());
    EXPECT_EQ(f->sta_linie->panelText(1), "vorher");
    EXPECT_EQ(f->sta_linie->panelText(2), "vorher");
  }
}

// The name is surname, birth year, month and day, exam year, month and day, then ".rtf". Surname
// and fields are trimmed, and one-character days and months are padded with 0. An empty day
// becomes 01, "50" becomes 1950 and "07" becomes 2007, and an empty year stays empty. Path,
// reserved, tab and control characters turn into "_", so a day "/" becomes "0/" and then "0_".
TEST_F(PatientendatenTest, NotesFileNameTable) {
  const struct {
    const char* nachname;
    const char* geb[3];
    const char* unt[3];
    const char* name;
  } faelle[] = {
      {"Muster", {"05", "03", "1950"}, {"01", "02", "2010"}, "Muster1950030520100201.rtf"},
      // Days and months as typed or picked name the file of the stored date.
      {" Muster ", {"5", "3", " 1950"}, {"1", "2", " 2010"}, "Muster1950030520100201.rtf"},
      {"Muster", {"", "0", "50"}, {"31", "12", "07"}, "Muster1950010120071231.rtf"},
      // No year invented for an empty one.
      {"Muster", {"05", "03", ""}, {"01", "02", "2010"}, "Muster030520100201.rtf"},
      // Nothing that could name another folder or that a shared folder refuses.
      {"../x", {"05", "03", "1950"}, {"01", "02", "2010"}, ".._x1950030520100201.rtf"},
      {"..", {"05", "03", "1950"}, {"01", "02", "2010"}, "..1950030520100201.rtf"},
      {"a\\b:c*d?e\"f<g>h|i",
       {"05", "03", "1950"},
       {"01", "02", "2010"},
       "a_b_c_d_e_f_g_h_i1950030520100201.rtf"},
      {"Mü\tller\x01", {"05", "03", "1950"}, {"01", "02", "2010"}, "Mü_ller_1950030520100201.rtf"},
      {"Muster", {"/", "03", "1950"}, {"01", "02", "..\\"}, "Muster1950030_.._0201.rtf"},
  };
  for (const auto& c : faelle) {
    EXPECT_EQ(notizdateiname(QString::fromUtf8(c.nachname), QString::fromUtf8(c.geb[0]),
                             QString::fromUtf8(c.geb[1]), QString::fromUtf8(c.geb[2]),
                             QString::fromUtf8(c.unt[0]), QString::fromUtf8(c.unt[1]),
                             QString::fromUtf8(c.unt[2])),
              QString::fromUtf8(c.name))
        << c.nachname;
  }
}

// Notes belong to a patient and an examination date. A file written for record 2 is not shown on
// record 1 and is found again on the way back.
TEST_F(PatientendatenTest, NotesFollowTheirExamination) {
  starte();
  fuelle_patientendaten();
  // The typed "5" still names the file of the stored day 05, and the refill below shows "05"
  // again.
  f->cbo_geb_tag->setEditText("5");  // as typed: still the file of the stored 05
  notizen()->setText("Befund folgt");
  schreibe_patientendaten_zurueck();
  EXPECT_EQ(rtfDateien(), QStringList{kMusterDatei});
  EXPECT_EQ(f->sta_linie->panelText(2), "NOTIZ");

  gehe_zu(1);
  fuelle_patientendaten();
  EXPECT_EQ(notizen()->text(), "") << "another patient's notes";
  EXPECT_EQ(f->sta_linie->panelText(2), "     ");

  gehe_zu(2);
  fuelle_patientendaten();
  EXPECT_EQ(f->cbo_geb_tag->currentText(), "05");
  EXPECT_EQ(notizen()->text(), "Befund folgt");
  EXPECT_EQ(f->sta_linie->panelText(2), "NOTIZ");

  // Repeated write-backs keep the file as it is.
  const QByteArray datei = bytes(kMusterDatei);
  schreibe_patientendaten_zurueck();
  schreibe_patientendaten_zurueck();
  EXPECT_EQ(bytes(kMusterDatei), datei);

  // A new surname saves under the new name; the old file stays.
  f->txt_nachname->setText("Neumann");
  // The new surname names a new file, Neumann1960030520100201.rtf, and the Muster file stays where
  // it was.
  schreibe_patientendaten_zurueck();
  EXPECT_EQ(rtfDateien(), QStringList({kMusterDatei, "Neumann1960030520100201.rtf"}));

  // Notes of blanks only do not count as notes.
  notizen()->setText("   ");
  schreibe_patientendaten_zurueck();
  EXPECT_EQ(f->sta_linie->panelText(2), "");
  fuelle_patientendaten();
  EXPECT_EQ(f->sta_linie->panelText(2), "     ");
}

TEST_F(PatientendatenTest, ACopyWithoutTheLockLeavesNotesAndTablesAlone) {
  starte();
  fuelle_patientendaten();
  notizen()->setText("vom Schreiber");
  schreibe_patientendaten_zurueck();
  const QByteArray notiz = bytes(kMusterDatei), person = bytes("person.fct"),
                   cmd1 = bytes("cmddat1.fct");
  ASSERT_FALSE(notiz.isEmpty());

  // While the lock is missing, the write-back changes neither notes nor tables, leaves no
  // temporary file and keeps "NOTIZ".
  erlaubeSchreiben(false);  // another copy holds the lock
  notizen()->setText("von der zweiten Kopie");
  f->txt_ort->setText("Anderswo");
  schreibe_patientendaten_zurueck();
  EXPECT_EQ(bytes(kMusterDatei), notiz);
  EXPECT_EQ(bytes("person.fct"), person);
  EXPECT_EQ(bytes("cmddat1.fct"), cmd1);
  EXPECT_EQ(rtfDateien(), QStringList{kMusterDatei}) << "no temporary file left";
  EXPECT_EQ(f->sta_linie->panelText(2), "NOTIZ");

  // The boxes still hold the second copy's edits, so once the lock is held they are written.
  erlaubeSchreiben(true);
  schreibe_patientendaten_zurueck();
  fuelle_patientendaten();
  EXPECT_EQ(notizen()->text(), "von der zweiten Kopie");
  EXPECT_EQ(lies("person.fct")[1]["ORT"], "Anderswo");
}

TEST_F(PatientendatenTest, AFailedNotesSaveIsReportedAndTheRecordsAreStillWritten) {
  starte();
  fuelle_patientendaten();
  // A folder under the notes file's name makes the notes save fail. The failure is reported from
  // schreibe_patientendaten_zurueck, and the person record is still written.
  ASSERT_TRUE(QDir(datenordner()).mkdir(kMusterDatei));  // the name is taken by a folder
  f->txt_ort->setText("Bonn");
  erwarteFehler();
  schreibe_patientendaten_zurueck();

  ASSERT_EQ(fehler.size(), 1);
  EXPECT_TRUE(fehler[0].contains("Procedure: Module1: Sub schreibe_patientendaten_zurueck\r\n"))
      << fehler[0].toStdString();
  EXPECT_EQ(lies("person.fct")[1]["ORT"], "Bonn");
  EXPECT_EQ(f->sta_linie->panelText(1), "Patient: Muster, Hans");

  // A fill finds no file there and shows no notes, without a message.
  notizen()->setText("alt");
  // With a folder under the notes name, the fill empties the box silently, with no error dialog.
  fuelle_patientendaten();
  EXPECT_EQ(notizen()->text(), "");
  EXPECT_FALSE(wird_gefuellt);
}

TEST_F(PatientendatenTest, NotesThatCannotBeReadAreNeitherShownNorOverwritten) {
  starte();
  // A notes file whose every read fails with an I/O error.
  ASSERT_TRUE(QFile::link("/proc/self/mem", datenordner() + kMusterDatei));
  notizen()->setText("Notizen des vorigen Patienten");
  erwarteFehler();
  fuelle_patientendaten();
  ASSERT_EQ(fehler.size(), 1);
  EXPECT_TRUE(fehler[0].contains("Procedure: Module1: Sub fuelle_patientendaten\r\n"));
  EXPECT_EQ(notizen()->text(), "");
  EXPECT_FALSE(wird_gefuellt);

  f->txt_ort->setText("Bonn");
  schreibe_patientendaten_zurueck();
  EXPECT_EQ(lies("person.fct")[1]["ORT"], "Bonn");
  // Still a symlink after the write-back: notes that could not be read are not replaced by the
  // empty box.
  EXPECT_TRUE(QFileInfo(datenordner() + kMusterDatei).isSymLink()) << "the notes were replaced";
}

TEST_F(PatientendatenTest, ClearOnAMiddleRecordEmptiesTheFieldsAndDatesTheExamination) {
  starte();
  fuelle_patientendaten();
  // The guard keeps the ticks from writing findings. leere_felder has to untick them without
  // writing either, as the cmddat2.fct comparison below shows.
  wird_gefuellt = true;
  for (QCheckBox* c : f->chkmnu) c->setChecked(true);
  wird_gefuellt = false;
  notizen()->setText("Notiz");
  f->sta_linie->setPanelText(2, "NOTIZ");
  const QByteArray person = bytes("person.fct"), cmd2 = bytes("cmddat2.fct");

  // On a record between the first and the last, leere_felder empties the patient boxes and sets
  // the birth date to 01.01.1901 and the exam date to today, unpadded. It also unticks the boxes,
  // clears the notes and panel 1, and keeps panel 2.
  leere_felder();

  EXPECT_FALSE(wird_gefuellt);
  EXPECT_FALSE(f->opt_herrfrau[0]->isChecked());
  EXPECT_FALSE(f->opt_herrfrau[1]->isChecked());
  for (QLineEdit* t : {f->txt_titel, f->txt_vorname, f->txt_nachname, f->txt_strasse, f->txt_plz,
                       f->txt_ort, f->txt_patnr})
    EXPECT_EQ(t->text(), "") << t->objectName().toStdString();
  EXPECT_EQ(f->cbo_geb_tag->currentText(), "01");
  EXPECT_EQ(f->cbo_geb_monat->currentText(), "01");
  EXPECT_EQ(f->cbo_geb_jahr->currentText(), "1901");
  EXPECT_EQ(f->cbo_unt_tag->currentText(), "5");  // the clock says 5 March 2010
  EXPECT_EQ(f->cbo_unt_monat->currentText(), "3");
  EXPECT_EQ(f->cbo_unt_jahr->currentText(), "2010");
  for (QCheckBox* c : f->chkmnu) EXPECT_FALSE(c->isChecked());
  EXPECT_EQ(notizen()->text(), "");
  EXPECT_EQ(f->sta_linie->panelText(1), "");
  EXPECT_EQ(f->sta_linie->panelText(2), "NOTIZ");
  EXPECT_EQ(bytes("person.fct"), person);
  EXPECT_EQ(bytes("cmddat2.fct"), cmd2) << "unticking while clearing wrote the findings";

  // The new patient's notes are found again by the fill, whose boxes show 05 and 03.
  f->txt_vorname->setText("Eva");
  f->txt_nachname->setText("Neu");
  notizen()->setText("Erstbefund");
  // The unpadded "5" and "3" are stored padded as 05032010, and the notes file name uses the same
  // padded date, so the refill finds "Erstbefund".
  schreibe_patientendaten_zurueck();
  EXPECT_EQ(lies("person.fct")[1]["UNTDATUM"], "05032010");
  EXPECT_EQ(lies("person.fct")[1]["GEBDATUM"], "01011901");
  fuelle_patientendaten();
  EXPECT_EQ(f->cbo_unt_tag->currentText(), "05");
  EXPECT_EQ(notizen()->text(), "Erstbefund");
  EXPECT_TRUE(rtfDateien().contains("Neu1901010120100305.rtf"));
}

// On record 1 and on record 3, leere_felder keeps name, salutation and dates. It only unticks,
// clears the notes and empties panel 1.
TEST_F(PatientendatenTest, ClearOnTheFirstOrLastRecordKeepsThePatientBoxes) {
  starte();
  for (int nr : {1, 3}) {
    gehe_zu(nr);
    fuelle_patientendaten();
    wird_gefuellt = true;
    f->chkmnu[2]->setChecked(true);
    wird_gefuellt = false;
    notizen()->setText("Notiz");
    const QString nachname = f->txt_nachname->text();

    leere_felder();

    EXPECT_EQ(f->txt_nachname->text(), nachname) << nr;
    EXPECT_EQ(f->txt_vorname->text(), "Hans") << nr;
    EXPECT_TRUE(f->opt_herrfrau[1]->isChecked()) << nr;
    EXPECT_EQ(f->cbo_unt_tag->currentText(), "01") << nr;
    EXPECT_FALSE(f->chkmnu[2]->isChecked()) << nr;
    EXPECT_EQ(notizen()->text(), "") << nr;
    EXPECT_EQ(f->sta_linie->panelText(1), "") << nr;
    EXPECT_FALSE(wird_gefuellt);
  }
}

}  // namespace
