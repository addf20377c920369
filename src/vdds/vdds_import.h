#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// Takeover of a patient that a practice program hands over on the command line: the path of
// a VDDS patient file whose section "Patient" names the patient.

// The arguments after the program's name; by default the application's own.
QStringList kommandozeile();
// Tests: stands in for the application's arguments; nullopt: the application's again.
void setze_kommandozeile(std::optional<QStringList> argumente);

// The patient file the command line names: the one file that the first argument as a whole (a
// path with blanks) or the first arguments joined with one or more blanks or TABs at each join
// (a path with blanks, runs of blanks or TABs that the caller did not quote) name; none when
// they could name several. Else the first blank-separated token of the command line with TABs and double
// quotes counted as blanks. A drive path ("C:\...") is given as the Unix path behind the Wine
// prefix's drive, short (8.3) names resolved by Wine; empty when it leads nowhere. Empty for
// an empty command line.
QString vdds_dateiname(const QStringList& argumente);

// The absolute path of the patient file the command line names, when it names an existing
// file with a section "Patient"; else empty.
QString vdds_patientendatei(const QStringList& argumente);
// Whether the file has a section "Patient" (in any letter case).
bool ist_patientendatei(const QString& datei);

// A start whose command line names no existing file, parts that could name several files, or
// a file that cannot be read: the user learns what was passed and why no patient is taken
// over (the practice program believes it handed one over); true then. False for an empty
// command line or one that names one readable file.
bool melde_fehlende_patientendatei(const QStringList& argumente);
// A patient file that cannot be read (not this user's to read, or UTF-16 without byte-order
// mark): acknowledged as not taken over where it can be written without harm, and the user
// told why in one box; true then. False for a file that can be read.
bool melde_unlesbare_patientendatei(const QString& datei);

// The start-up entry. When the command line names an existing patient file, its patient is
// taken over and uebergabe becomes its patient-box entry; empty when the patient could not be
// taken over or the named file does not exist. Left unchanged for an empty command line and
// for a file without a section "Patient". Always false.
bool pruefe_kommandozeile(QString& uebergabe);

// Reads the patient file and makes the patient's PERSON record current: the record with the
// file's PATID (without one: the first record without a number with the same surname, first
// name and birth date), else a free or new record set filled from the file. False when the
// patient is not current afterwards: the file names neither surname nor first name, this copy
// may not write or no record set could be made (the user is told which file or patient).
// Then writes the acknowledgement: READY=1 always, ERRORLEVEL "0" when the patient was taken
// over, else "1" (also when a runtime error ends the takeover).
bool lies_vdds_patientendatei(const QString& datei);

// The acknowledgement alone, for a patient file this copy cannot take over at all. False when
// the file cannot be written; the user is then told that the practice program gets no answer
// for this patient.
bool quittiere_vdds(const QString& datei, bool uebernommen);
// "Nachname, Vorname (Nr. PATID)" of the patient a file hands over, for messages.
QString vdds_patientenname(const QString& datei);

// Whether a PERSON record has this Patnr (trimmed, exact); it is then the current record. An
// empty number never matches. Not found: the tables return to the records current at the
// call.
bool suche_patnr(const QString& patnr);

// The date text DDMMYYYY from its parts: day and month trimmed, one digit gets a leading "0",
// empty, "0" or "00" become "01"; the year is kept as given, cut to its last four
// characters, and "1983" when empty.
QString mach_datum(const QString& tag, const QString& monat, const QString& jahr);
