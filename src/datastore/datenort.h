#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

// Where the shared data lives. The data folder is always "Morvask_Patientendaten" inside a
// base folder; the pointer file "dbpfad.ini" beside the program names a folder whose parent
// is the base. Workstations share the data when their pointers lead to the same base.

// The whole start-up step: data folder, pointer file, table files from their templates, this
// program's entry for its siblings, and the conversion of older data when "firsttime.ini"
// asks for it. Leaves dbpfad set. Before it falls back from a pointer file that names no
// folder or one that holds no "person.fct", or adopts a data folder the drive search found,
// it asks the user; when the user chooses to end, it creates nothing, ends the program
// (programm_abbrechen) and returns false (reached only when the end of the program is hooked,
// as in tests).
bool initialisiere_work_together();

// Reads the pointer file's one value into pfad (a relative one taken from the program folder,
// see zeigerordner) and completes it; true when pfad holds "person.fct". A missing pointer
// file leaves pfad unchanged. So does one that names no folder (it cannot be read, holds no
// value, or a byte Windows-1252 does not define): then the reason, a German sentence after
// the file's name, goes to unbrauchbar when given, else it is reported as an error.
bool hole_dbpfad_datei(QString& pfad, QString* unbrauchbar = nullptr);
// The pointer file's first value: leading blanks skipped; a quoted value runs to the next
// quote (commas inside belong to it), an unquoted one up to a comma or the line end, without
// trailing blanks. False, and wert unchanged, when the file holds nothing but blanks. Throws
// nothing, so the dialogs can read without reporting.
bool lies_zeigerwert(const QByteArray& daten, QString& wert);
// The folder a pointer value names. A relative one counts from the program folder, the
// folder of the pointer file, whatever folder the program was started from.
QString zeigerordner(const QString& wert);
// Writes dbpfad as the pointer file's one quoted line, unless the pointer file exists.
void schreibe_dbpfad_datei();
// The base folder: the parent of the pointer's folder, else of the program folder. When the
// pointer file names a folder that holds no "person.fct", that folder goes to
// zeigerordner_ohne_tabellen (when given); when it names no folder, the reason goes to
// zeiger_unbrauchbar (see hole_dbpfad_datei).
QString hole_eigene_dateien(QString* zeigerordner_ohne_tabellen = nullptr,
                            QString* zeiger_unbrauchbar = nullptr);
// The data folder (with "/") that a start uses when the pointer file names ordner and ordner
// holds "person.fct": "Morvask_Patientendaten" in ordner's parent, so ordner itself only when
// it bears that name.
QString datenordner_fuer_zeiger(const QString& ordner);
// Whether this program's version is newer than the one stored for the siblings.
bool ich_bin_neuer();
// Compares (major, minor) as integers: a stored "1.9" is older than 1.10. A stored text
// without a leading number counts as 0.0.
bool ist_neuere_version(const QString& gespeichert, int major, int minor);
// Writes this program's version, title and folder for the sibling programs.
void trage_mich_ein();
// Completes pfad, creates pfad + "Morvask_Patientendaten" and sets dbpfad to it (no "/").
void erstelle_datenverzeichnis(QString& pfad);
// Makes the table files writable, then copies each missing one from its template. An existing
// table is never replaced, also when another workstation creates it during the copy.
void komplettiere_datenbanken();
// Makes the three table files readable and writable by owner and group; errors are ignored.
void setze_archivattribut();

// The one-time conversion of older data (run when "firsttime.ini" is beside the program). It
// returns whether it ended whole; otherwise "firsttime.ini" stays for the next start. Does
// nothing until the conversion is wired; an empty function restores that.
void setze_konvertierung(std::function<bool()> bearbeite_alte_datenbanken);
// The fallback when the data folder cannot be created: suche refreshes the drive list and
// returns an existing data folder found on the drives (empty text when none); erste returns
// the root of the first fixed drive. Empty functions restore the defaults ("" and "/").
void setze_laufwerkssuche(std::function<QString()> suche, std::function<QString()> erste);
