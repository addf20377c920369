#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The patient's personal data between the current PERSON record and the main window's
// patient controls, and the notes of each examination in a rich-text file of their own in
// the data folder. None of these moves a record pointer: the callers position the three
// tables on the wanted record set first.

// The record set the tables stand on, as a text: its number and the position of its PERSON
// record, so that two sets of one number (a leftover) are told apart.
QString satzkennung();

// Writes the patient controls into PERSON, the notes file name into CMDDAT1, saves the
// notes file and writes the three current records. Does nothing while the first name or
// the surname is blank. The notes file is saved only when this copy may write.
void schreibe_patientendaten_zurueck();
// Why the patient data on screen did not reach the tables at the last write-back (surname or
// first name blank, or a record not written); empty when they did, or when no write-back ran
// since the controls were last filled or emptied.
QString patientendaten_nicht_gespeichert();
// How many typed dates the write-back has refused so far (each told to the user, the boxes
// back on the stored date): a command that stores the focused field first stops when this
// grew meanwhile.
int abgelehnte_datumseingaben();
// Whether the notes box holds notes that the last write-back could not save to their file
// (a full disk, a folder that cannot be written). They stay in the box until a write-back
// saves them, or a fill or a clear replaces them.
bool notizen_nicht_gespeichert();
// Asked before such notes are given up: why they are not saved, then folge (what giving them
// up means) and frage, with "Ja" and "Nein", "Nein" the default. True on "Ja", and at once
// when no notes wait.
bool notizen_aufgeben(const QString& folge, const QString& frage);
// Notes the box holds that a write-back could not store, taken before a fill replaces them;
// grund is empty when none wait.
struct UngespeicherteNotizen {
  QByteArray rtf;
  QString grund;
  QString gelesen;  // the text of the notes file they were typed into, as last read or saved
};
UngespeicherteNotizen ungespeicherte_notizen();
// After a fill of the same set: puts such notes back into the box, still waiting to be stored,
// unless the set's notes file now holds other text (saved elsewhere meanwhile), which the box
// then shows. True when they are back.
bool behalte_ungespeicherte_notizen(const UngespeicherteNotizen& notizen);
// Whether the window shows what the records of its set hold as it read or last stored them:
// the patient controls PERSON's record, the check boxes CMDDAT2's, the notes box the notes
// loaded or saved. False when something typed or ticked is not stored.
bool fenster_wie_gespeichert();
// What the window shows of the record set: the patient box text, the patient controls, the
// check boxes and the notes text.
QStringList fensterinhalt();
// Shows the current PERSON record in the patient controls and loads its notes file.
void fuelle_patientendaten();
// Empties the patient controls (only while PERSON stands on a middle record), the check
// boxes, the notes box and the patient line of the status bar.
void leere_felder();

// The notes file name for a surname and the texts of the birth and examination date boxes:
// the trimmed surname, then year, month and day of each date as the stored date text has
// them (four-digit year, two-digit month and day), then ".rtf". "/", "\", ":", "*", "?",
// '"', "<", ">", "|" and control characters become "_". Empty when the name would not
// name a file inside the data folder.
QString notizdateiname(const QString& nachname, const QString& geb_tag, const QString& geb_monat,
                       const QString& geb_jahr, const QString& unt_tag, const QString& unt_monat,
                       const QString& unt_jahr);
// The notes file of the current record set under the main window's surname and date boxes
// as they stand now. A file belongs to the set whose TWWW11 names it (the first record, when
// two do); a set whose TWWW11 is blank (written by an older program) also owns the file of
// that name that no set names, when it is the first whose stored surname and dates give it.
// A set uses the name above, or "_" and its record-set number before ".rtf", then "_2",
// "_3" … after that: the one its TWWW11 names, else the first that no file and no other set
// has. Empty when the name is refused, or another set has it and this one has no number.
QString notizdateiname();
// The full path of that notes file in the data folder (completing dbpfad with "/"); empty
// when the name is refused.
QString notizdatei();
// For a record set just made or reused: TWWW11 gets the first name of the set's series
// (from its stored surname and dates) that no file and no other set has, and CMDDAT1 is
// written, so that the set never takes a file another patient's notes are in.
void vergib_eigene_notizdatei();

// The status bar's patient line ("Patient: " or "Patientin: ") and the notes heading, both
// from the current box texts with runs of blanks collapsed.
QString patientenzeile();
void setze_notizueberschrift();
// Whether the notes box holds text other than blanks.
bool notizen_vorhanden();
