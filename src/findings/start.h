#pragma once
#include <QString>

// The start-up's work on the three tables: finding them, opening them and aligning them on
// the first patient. Main (app/programmstart.h) calls these in its fixed order.

// Checks the three table files in dbpfad (the user may pick another folder for this run),
// opens PERSON, CMDDAT1 and CMDDAT2 on PERSON's first record set and remembers the record
// keys. False when the program has ended because the tables are missing (reached only when
// the end of the program is hooked, as in tests).
bool open_database();

// True when person.fct, cmddat1.fct and cmddat2.fct are in ordner. Otherwise lets the user
// pick another folder (hole_datenbankname); when they are still missing, tells the user and
// ends the program at once (programm_abbrechen) and returns false.
bool ueberpruefe_datenbanken(QString& ordner);

// The file-open dialog in the program folder; a chosen file replaces ordner with its folder.
void hole_datenbankname(QString& ordner);

// Moves CMDDAT1 and CMDDAT2 to the records of the current PERSON record's set (same
// Datnummer text). A table without such a record gets one when this copy may write, else it
// stands on no record: findings are never read from or written into another set. With no
// PERSON record at all both stand on no record.
void richte_befundtabellen_aus();
