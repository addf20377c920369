#pragma once
// What the patient fields take: no more than their table field stores, and only
// characters the table's code page has, so that what a field shows is what is
// stored. Used by the main window and the new-patient dialog. Only input is
// limited: text set by code (a stored value, however malformed) is shown as it
// is.
class QComboBox;
class QLineEdit;

// The text boxes of PERSON's fields GEEHRTER, VORNAME, NACHNAME, STRASSE, PLZ,
// ORT and PATNR: at most the field's width in the open PERSON table.
void begrenze_patientenfelder(QLineEdit* titel, QLineEdit* vorname, QLineEdit* nachname,
                              QLineEdit* strasse, QLineEdit* plz, QLineEdit* ort, QLineEdit* patnr);

// The boxes of one date: day and month at most 2 characters, the year at most
// 4, blanks before and after not counted (a year picked from a list carries a
// leading blank). A whole date pasted into any of them ("24.12.1955",
// "19551224") fills all three; the date is judged when it is left, as typed.
void begrenze_datum(QComboBox* tag, QComboBox* monat, QComboBox* jahr);
