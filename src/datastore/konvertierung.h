#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTimer;

// The one-time conversion of the older product's data: its folders are searched on the fixed
// and CD-ROM drives, the user is asked folder by folder, and every record set the own tables
// do not yet hold is copied into the data folder under a new record-set number.
//
// The conversion drives its own record-file objects ("work tables"), not the facade: the
// source tables "E1" to "E3" (person, cmddat1, cmddat2 of the source folder) and the own
// tables "A1" to "A3" in dbpfad. The source tables are read from a private copy, so the older
// product's files are never written and a read-only medium can be converted.

// Registers the conversion and the drive search with the data location step.
void verdrahte_konvertierung();

// Removes the folders "Trelvano-XXXXXX" in the temporary folder that conversions of this
// user killed midway left there with their copies of the source tables. A live run's folder
// (its run holds the lock of the file "sperre" inside), another user's, and links stay.
void entferne_liegengebliebene_kopien();

// The whole conversion, with its progress window. What killed runs left in the temporary
// folder is removed first, and a set whose copy was stopped midway by the last conversion is
// taken back. False when a folder the user chose could not be converted whole, so that the
// conversion is offered again at the next start.
bool bearbeite_alte_datenbanken();
// Searches the drives for name & endung and offers every folder that holds begleitdatei
// (when given) and whose path contains pfadwort (when given; letter case ignored). False when
// a folder the user chose could not be converted whole.
bool bearbeite_datei(QString& name, QString& endung, QString& begleitdatei, QString& pfadwort);
// Converts one source folder (with "/") into the own tables; false when it could not be read
// or a set could not be copied. A set is written whole or not at all.
bool konvertiere_datenbanken(QString& quelle);

// Work-table access by selector ("E1".."E3", "A1".."A3", any case; upper-cased in place). A
// selector that names no open work table does nothing.
void erster_satz_konv(QString& selektor);
void naechster_satz_konv(QString& selektor);  // stays on the last record
bool end_of_file_konv(QString& selektor);     // true on the last record (and without table)
// The trimmed field value; "0" when it is empty, missing, or the selector names no table.
QString hole_datum_konv(QString& selektor, const QString& feld);
void schreibe_datum_konv(QString& selektor, const QString& feld, const QString& wert);
// Appends a blank record carrying the number and writes it; the table stands on it.
void neuer_satz_konv(QString& selektor, int32_t nummer);
// PATNR, Nachname, VORname and sernr of the current record, normalised and joined.
QString vergleichsstring(QString& selektor);

// The highest DATNUMMER of the table; leaves it on its first record.
int32_t hole_hoechste_satznummer(QString& selektor);
// Whether the own PERSON table holds a record with this key; always for a deleted patient.
bool in_Ausgangsdatei_vorhanden(const QString& schluessel);
// The own record set that receives the next copied set, made current in A1 to A3: a free set
// ("Neuer_Patient") when there is one whose number is its own, else a new set numbered one
// above every number of the own tables.
int32_t neue_satznummer();
// Copies the source set of the current source PERSON record (number nummer) into the own
// tables.
void schreibe_in_ausgangsdatei(int32_t& nummer);
void setze_eingang_auf_satz(int32_t nummer);
void setze_ausgang_auf_satz(int32_t nummer);
void db_neuer_satz_konv(int32_t nummer);

// The progress window of the conversion, modeless.
class Frmkonv : public QDialog {
  Q_OBJECT
 public:
  // The loaded window, or nullptr.
  static Frmkonv* instanz();
  static Frmkonv& laden();
  static void entladen();

  QLabel* lblTITEL;
  QPlainTextEdit* txtmeldung;
  QProgressBar* progress;
  QTimer* tmr1;
  int16_t zaehler = 0;

  // The text of txtmeldung as the conversion wrote it, CR LF included.
  const QString& meldung() const { return meldung_; }
  void setze_meldung(const QString& text);
  void haenge_an(const QString& text);

  void Form_Load();
  void tmr1_Timer();
  void Form_Unload();

 private:
  Frmkonv();
  QString meldung_;
};
