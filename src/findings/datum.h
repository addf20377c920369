#pragma once
#include <QString>
#include <cstdint>

class QListWidget;

// Dates and examination time points of a PERSON record.
//
// A date is stored as eight characters DDMMYYYY (reading also accepts YYYYMMDD); the time
// point SERNR is "0" for the first examination and "1" to "15" for follow-ups.

// The date text from the day, month and year boxes: day and month two digits ("5" -> "05";
// empty, "0" or "00" -> "01") and the year as jahresteil() gives it. Empty when that year is
// not four digits ("198", "19a3", an empty year): such a date is not stored. Empty also for
// three empty boxes, which are a blank date (ist_leeres_datum).
QString setze_datum_zusammen(const QString& tag, const QString& monat, const QString& jahr);
// Day, month and year all empty or blanks only: no date given, stored as a blank date.
bool ist_leeres_datum(const QString& tag, const QString& monat, const QString& jahr);
// The year part of a date text: a year of two characters gets its century, a longer one
// keeps its last four characters. Anything else, an empty or one-digit year too, stays as
// typed.
QString jahresteil(const QString& jahr);
// Exactly four digits: the only year a stored date may have.
bool ist_vierstelliges_jahr(const QString& jahr);
// The typed day, month and year give a day of the calendar: a four-digit year after 1900 as
// jahresteil() gives it, day and month of up to two digits (empty, "0" and "00" as "01"),
// and a day the month has ("29" of "02" only in a leap year). Month "13" or day "32" do not.
bool ist_kalenderdatum(const QString& tag, const QString& monat, const QString& jahr);
// The year, as jahresteil() gives it, has four digits and lies before 1901.
bool ist_jahr_vor_1901(const QString& jahr);
// The date as typed, for a message: "5.3." for day 5, month 3 and no year.
QString getipptes_datum(const QString& tag, const QString& monat, const QString& jahr);
// The year with its century: "05" -> "2005", "83" -> "1983", "7" -> "2007", "20" -> "2020".
QString ergaenze_datum(const QString& jahr);
// Splits a stored date text into day, month and year; the order (DDMMYYYY or YYYYMMDD) is
// the more plausible one, DDMMYYYY on a tie.
void zerlege_datum(const QString& datum, QString& tag, QString& monat, QString& jahr);

// A stored SERNR text as the time point text: the text itself when it is a valid time point
// of one or two characters, else "0".
QString usz_aus_text(const QString& sernr);
// The time point of the current PERSON record as text, as a number 0 to 15, and as the
// patient-box suffix (" (03)"; nothing for 0).
QString hole_usz();
int16_t hole_usz_zahl();
QString hole_usz_fuer_patientenbox();

// The time-point list: "0" to "15" with index 0 selected; its list index is the time point.
void fuelle_zeitpunktliste(QListWidget* liste);
// Selects the current PERSON record's time point in the list.
void setze_zeitpunkt(QListWidget* liste);
// Writes the selected index of the main window's list ("-1" when none is selected) into the
// current PERSON record's buffer; the caller writes the record.
void speichere_zeitpunkt();
