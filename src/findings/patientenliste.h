#pragma once
#include <QString>
#include <cstdint>
#include <optional>

// The patient box: one entry per PERSON record and examination time point, the follow-up
// examination, and remembering / going back to the current record set.

// The patient-box entry of the current PERSON record: the first 28 characters of
// "Nachname, Vorname" (both trimmed), then the time-point suffix (" (03)"; none for 0).
QString pateintrag();

// The entry the patient box shows for the current record set: pateintrag, or an empty text
// while PERSON stands on no record (a table without records).
QString aktueller_eintrag();

// Refills the patient box from all listed PERSON records (not "Neuer_Patient", surname and
// first name not blank), sorted ascending by UTF-16 code units with file order kept among
// equal entries; each entry carries its record-set number as item data (Qt::UserRole, an
// int, missing when the DATNUMMER is no number). The tables end on the record set that was
// current before and the box text is its entry. When another copy may have written and the
// record set on screen changed, it is read again instead (lies_aktuellen_satz_neu).
void fuelle_patientenbox();

// The box text names the current record set (the program has just set it, or the user left
// that set's entry): its row, found by the set's number, becomes frmHaupt::gewaehlte_zeile,
// so that the selection that follows keeps this set and not an older one with the same entry.
// Without such a row the mark is cleared.
void markiere_aktuellen_satz();

// Makes PERSON stand on the first record in file order whose entry equals eintrag and, when
// nummer is given, whose DATNUMMER reads as that number. Without such a record PERSON goes
// back to the record it stood on and the result is false. Errors reach the caller.
bool suche_patienteneintrag(const QString& eintrag, std::optional<int32_t> nummer = {});

// Creates the next examination of the patient shown in the patient box as a copy of its
// PERSON record with its own number and the time point + 1, on blank findings, and selects
// it. Refused with a message from time point 15 on; nothing is written when no record set
// can be made. Errors reach the caller.
void lege_folgeuntersuchung_an();

// The window after this copy took the lock over from another copy, whose changes it may not
// show: reads the current record set again from the tables (PERSON's record where it stands,
// the findings records of its number), shows it with its notes and tells the user that the
// last entry must be made again. The patient is recognised by its number, names and dates;
// when the window lands on another one, the message names it.
void lies_aktuellen_satz_neu();

// Before the patient list is shown or used while another copy may have written: when PERSON
// changed since the list was read, the list is read again; when the patient on screen
// changed too, the record set is read again as by lies_aktuellen_satz_neu (true then).
bool nimm_fremde_aenderungen_auf();

// Remembers the current record set (the record memory of the facade) and goes back to it.
void merke_satznummern();
void gehe_zu_gemerkten_saetzen();
