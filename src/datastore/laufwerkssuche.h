#pragma once
#include <QString>
#include <QStringList>

// The search of the local drives for table files: for an existing data folder when the usual
// one cannot be set up, and for the tables of the older product to convert. Fixed drives and
// CD-ROM drives are searched (platform::drives()), the C: drive of the Wine prefix
// (platform::winePrefix()) first of all; removable, network and RAM drives never. A drive's
// search stays on that drive, and a file found from two drives counts once.

// The roots of the ready fixed drives, as hole_festplatten found them.
extern QStringList festplatten;
extern int anzahl_festplatten;
// Full paths of the files found; the first anzahl_gefunden entries are valid.
extern QStringList gefundene_dateien;
extern int anzahl_gefunden;

// Lists the ready fixed drives into festplatten.
void hole_festplatten();
// The root of the first ready fixed drive; without one a message and "/".
QString erste_festplatte();
// Appends the files of this name found on every fixed and CD-ROM drive to gefundene_dateien
// (after its first anzahl_gefunden entries), counting them in anzahl_gefunden.
void suche_dateien(QString dateiname);
// The folder (with "/") of the first "person.fct" whose path contains
// "Morvask_Patientendaten"; empty text when there is none or when hole_festplatten found no
// fixed drive.
QString suche_verzeichnis_von_Hand();
// Like suche_dateien, but the hits replace the list from its start, anzahl is set to their
// number, and pending events run before each drive. True when something was found.
bool alle_durchsuchen(QString dateiname, int& anzahl);

// Empties the lists (tests).
void setze_laufwerkssuche_zurueck();
