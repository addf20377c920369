#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "datastore/dbases.h"

// Record memory: the DATNUMMER of the current record of each table at the last accepted
// field write or the last explicit save (speichere_satzzeiger); setze_satzzeiger_zurueck
// walks back to them. These three are the only record memory of the program.
// The numbers are kept exactly as read (2.4 stays 2.4), so that the walk back never lands on
// a set whose number only rounds to the same value.
extern double satzzeiger_person;
extern double satzzeiger_cmddat1;
extern double satzzeiger_cmddat2;

// The one road to the table files. Every operation names its table ("PERSON", "CMDDAT1",
// "CMDDAT2", any letter case); an unknown name does nothing and returns an empty result.
class DB_Interface {
 public:
  DB_Interface();
  ~DB_Interface();

  // Opens a table; a failure is shown in a message box of its own and then raised again.
  void oeffne_datenbank(const QString& tabelle, const QString& datei);
  void erster_satz(const QString& tabelle);
  void naechster_satz(const QString& tabelle);
  // Moves to record 1..count; any other number does nothing (it never appends).
  void gehe_zu_satz(const QString& tabelle, int32_t nummer);
  bool end_of_file(const QString& tabelle);
  bool begin_of_file(const QString& tabelle);
  // The record count, read again from the file so that another copy's appends are seen.
  int32_t anzahl_datensaetze(const QString& tabelle);
  // The trimmed field text; a null QString is the empty value (no such field or table).
  QString hole_datum(const QString& tabelle, const Feld& feld);
  void schreibe_datum(const QString& tabelle, const Feld& feld, const QString& wert);
  void schreibe_datum(const QString& tabelle, const Feld& feld, int64_t wert);
  // Writes the current record; true when it reached the file (refused or failed: false).
  bool update_db(const QString& tabelle);
  bool schreibe_gesamt(const QString& tabelle);
  QByteArray hole_buffer(const QString& tabelle);
  // Replaces the record buffer (no lock test, the file is not written); a buffer of another
  // length than the record raises error 59 to the caller.
  void setze_buffer(const QString& tabelle, const QByteArray& satz);
  // Saves the DATNUMMER of the current PERSON, CMDDAT1 and CMDDAT2 records in the record
  // memory (the same step as remembering the current record set).
  void speichere_satzzeiger();

  // The lock test before every write: true when this copy holds the lock or nobody does
  // (then it takes the lock first). On taking it the record counts are read again. When this
  // copy has been without the lock since the window was filled (fremde_sperre_gesehen) and
  // the tables no longer hold what it shows (stand_geaendert), the write is refused and the
  // data are to be read again (neu_einlesen_noetig); unchanged, the write goes through.
  bool darf_schreiben();

  // What the window shows was read from the current record of this table (PERSON, CMDDAT1 or
  // CMDDAT2): its position and its buffer are remembered. This copy's own write of that
  // record remembers what it wrote.
  void merke_stand(const QString& tabelle);
  // The same for a file beside the tables that the window shows (the notes file): its
  // content, or that it is missing. An empty path forgets it.
  void merke_dateistand(const QString& pfad);
  // Whether the tables or that file differ now from what was remembered: a remembered record
  // whose bytes on disk differ or that is gone, or the file's text changed.
  bool stand_geaendert();
  // The record of this table (PERSON, CMDDAT1 or CMDDAT2) the window shows, as remembered:
  // its position (0: none) and its bytes.
  std::pair<int32_t, QByteArray> gemerkter_stand(const QString& tabelle) const;
  // Whether no other copy can write now: this copy holds the lock (or the test seam for the
  // lock test is set).
  bool allein_schreibend();
  // Why no write reaches the tables although the lock would allow it: a table file that is
  // no longer a table (a folder or a damaged file at its path), naming the file. Empty
  // otherwise.
  QString tabellenfehler() const;

  // The record-file object of a table name, created on first use; nullptr for unknown names.
  dbases* tabelle(const QString& name);

  // Record sets: the PERSON, CMDDAT1 and CMDDAT2 records whose DATNUMMER reads as the same
  // number. Every disk write below makes the lock test; a refused one makes the operation
  // fail.

  // Appends a set numbered one above the highest DATNUMMER of all three tables (a blank one
  // counts as -10) and writes its three records; the tables stand on them. Empty when this
  // copy may not write. Errors reach the caller.
  std::optional<int32_t> erzeuge_neuen_datensatz();
  // Appends a blank record to each table, moves there and puts the number into DATNUMMER
  // (buffers only). False when this copy may not write. Errors reach the caller.
  bool db_neuer_satz(int32_t nummer);
  // Makes a free set current in all three tables (surname "Neuer_Patient", or surname and
  // first name blank, and no Patnr; the first in PERSON order whose number no other PERSON
  // record carries), else a new one. A free record without a number gets one above all
  // three tables. A reused set's CMDDAT1 and CMDDAT2 fields after DATNUMMER are blanked on
  // disk. False (errors reported) when no set could be made current; then nothing is to be
  // written into the current set.
  bool setze_auf_leeren_datensatz();
  // Moves each table to its first record with this DATNUMMER. CMDDAT1 or CMDDAT2 without
  // one get a record with the number appended when PERSON holds it; otherwise, and in a copy
  // that may not write, they stand on no record (blank buffer with the number), never on
  // another set. PERSON without one ends on its last record. True when a table had no such
  // record.
  bool synchronisiere_datenbanken(int32_t nummer);
  // Moves each table back to the record whose DATNUMMER equals the record memory (the walk
  // back to the remembered record set). Errors reach the caller.
  void setze_satzzeiger_zurueck();
  // Blanks fields 2..n of the current PERSON record and of the current CMDDAT1 and CMDDAT2
  // records, writes them, then marks the set free with the surname "Neuer_Patient". A findings
  // table standing on no record is left out; so are both when another living PERSON record
  // carries the same number (they are that patient's too). Refused (false, nothing changed)
  // when this copy may not write, PERSON stands on no record with a number, or a findings
  // table stands on a record with another number.
  bool loesche_aktuellen_satz_vollstaendig();

  // The living (not free) PERSON records, in file order, whose DATNUMMER reads exactly as
  // nummer. PERSON stays where it stood.
  std::vector<int32_t> lebende_traeger(double nummer);
  // Before a write into the current record set: true when this copy may not write (the
  // write is dropped anyway) or CMDDAT1 and CMDDAT2 stand on records that carry exactly the
  // number of the current PERSON record. Otherwise the user is told, once, that nothing is
  // stored, and the result is false. PERSON on no record raises error 63 to the caller.
  bool aktueller_satz_schreibbar();

 private:
  enum class Ausrichtung { gefunden, angehaengt, fehlt };

  // schreibe_datum; false when the lock test refused it.
  bool schreibe_datum_intern(const QString& tabelle, const Feld& feld, const QString& wert);
  // The record write with its lock test; false when refused, errors to the caller.
  bool schreibe_satz(const QString& tabelle);
  // anhaengen: CMDDAT1 or CMDDAT2 may get a record for a number they lack (PERSON holds it);
  // leere_nehmen: see neuer_satz_in.
  Ausrichtung richte_aus(const QString& tabelle, int32_t nummer, bool anhaengen = false,
                         bool leere_nehmen = false);
  bool db_neuer_satz(int32_t nummer, bool leere_nehmen);
  // Puts a record numbered nummer at the end of a table, written with its number at once.
  // leere_nehmen (no PERSON record lacks a number, so none can be using them): a findings
  // table's records without a number at its end, left by a copy killed while it appended,
  // are taken first, blanked and numbered.
  void neuer_satz_in(const QString& tabelle, int32_t nummer, bool leere_nehmen);
  bool suche_leeren_datensatz();
  // Part of the write test: each open table must still be the file at its path. A table
  // replaced there (a restore, a sync tool) is opened anew at the path and the window reads
  // again, so nothing goes into the old file; false then, and while a path holds no table.
  bool pruefe_tabellendateien();

  std::array<std::unique_ptr<dbases>, 7> tabellen_;
  std::array<QString, 7> tabellenfehler_;

  struct Satzstand {
    int32_t satz = 0;  // 0: nothing remembered
    QByteArray inhalt;
  };
  std::array<Satzstand, 3> stand_;  // PERSON, CMDDAT1, CMDDAT2
  struct Dateistand {
    QString pfad;
    std::optional<QByteArray> inhalt;  // nothing: missing
  };
  std::optional<Dateistand> dateistand_;
};

// The facade, created on first use and kept until the program ends.
DB_Interface& datenbank();
// Drops the facade (closing its table files) and clears the record memory: for tests, and
// for ending the program at once.
void setze_datenbank_zurueck();

// The table files found replaced outside the program since the last call, for the re-read's
// message; cleared by the call.
QStringList nimm_ersetzte_tabellen();

// Set while this copy may show older data than the tables: it became the writer after another
// copy had held the lock. Every write is refused until the re-read set by setze_neu_einlesen
// has run (queued after the refused write, never under a modal dialog); that clears it.
extern bool neu_einlesen_noetig;
// Set when this copy became the writer after another copy could write: the patient list may
// lack that copy's changes. The list clears it when it is read again.
extern bool liste_pruefen;
// The re-read of the record set on screen; start-up wires it. Empty: nothing on screen can be
// old, the writer's writes go through.
void setze_neu_einlesen(std::function<void()> lies_neu = {});

// Test seam standing in for the lock file's write test (darf_schreiben_sperre); empty: the
// lock file again.
void setze_sperrtest(std::function<bool()> darf_schreiben = {});

// Reads the number a DATNUMMER-like text starts with: blanks skipped, an optional sign,
// digits with an optional decimal point, up to the first other character; else 0.
// hat_zahl tells whether the text began with a number at all.
double lies_zahl(const QString& text, bool* hat_zahl = nullptr);
// Rounds to the nearest whole number, halves to the even neighbour.
int64_t runde_gerade(double wert);
// lies_zahl rounded to a 32-bit number; a value outside raises error 6 (overflow).
int32_t lies_satznummer(const QString& text);
