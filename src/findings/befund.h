#pragma once
#include <QDate>
#include <QString>
#include <array>

// The six screening items of the CMD short findings, their storage as "J"/"N" field pairs
// in CMDDAT2, the verdict and the clipboard report.

constexpr int befundpunkte = 6;

// Item k (0..5): its text in the report (with its blanks) and its yes and no fields.
QString befundpunkt_text(int k);
QString ja_feld(int k);    // "T1341" + 2k
QString nein_feld(int k);  // "T1342" + 2k

// The verdict for a number of present items: 0 or 1 unlikely, 2 likely, 3 to 6 very likely.
struct Befundurteil {
  QString anzeige;  // the verdict label's text, with its leading blank
  QString bericht;  // the report's text, with its "!"
  int bild;         // index of the verdict picture tpic to show
};
Befundurteil befund_urteil(int vorhanden);

// The clipboard report for the six answers, dated datum: ten lines, each ending in CR LF.
QString befund_bericht(const std::array<bool, befundpunkte>& vorhanden, const QDate& datum);

// Loads the answers of the current CMDDAT2 record into the check boxes, clears the verdict
// display and sets the notes heading from the patient text boxes.
void fuelle_befund();
// Writes the check boxes as field pairs into the current CMDDAT2 record and its file; clears
// the verdict display and the clipboard hint.
void schreibe_befund_zurueck();
// Shows the verdict of the check boxes and puts the report on the clipboard.
void werte_befund_aus();
