#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

#include "datastore/dbases.h"

// Record memory: the DATNUMMER of the current record of each table at the last accepted
// field write (or at the last explicit save).
extern int32_t satzzeiger_person;
extern int32_t satzzeiger_cmddat1;
extern int32_t satzzeiger_cmddat2;

// A field named by name ("Datnummer") or by 1-based number.
struct Feld {
  Feld(const QString& n) : name(n) {}
  Feld(const char* n) : name(QString::fromUtf8(n)) {}
  Feld(int n) : nummer(n), istNummer(true) {}
  QString name;
  int nummer = 0;
  bool istNummer = false;
};

// The one road to the table files. Every operation names its table ("PERSON", "CMDDAT1",
// "CMDDAT2", any letter case); an unknown name does nothing and returns an empty result.
class DB_Interface {
 public:
  DB_Interface();
  ~DB_Interface();

  void oeffne_datenbank(const QString& tabelle, const QString& datei);
  void erster_satz(const QString& tabelle);
  void naechster_satz(const QString& tabelle);
  void gehe_zu_satz(const QString& tabelle, int32_t nummer);
  bool end_of_file(const QString& tabelle);
  bool begin_of_file(const QString& tabelle);
  int32_t anzahl_datensaetze(const QString& tabelle);
  // The trimmed field text; a null QString is the empty value (no such field or table).
  QString hole_datum(const QString& tabelle, const Feld& feld);
  void schreibe_datum(const QString& tabelle, const Feld& feld, const QString& wert);
  void schreibe_datum(const QString& tabelle, const Feld& feld, int64_t wert);
  void update_db(const QString& tabelle);
  void schreibe_gesamt(const QString& tabelle);
  QByteArray hole_buffer(const QString& tabelle);
  void setze_buffer(const QString& tabelle, const QByteArray& satz);
  void speichere_satzzeiger();

  // Whether this copy may write now (the lock test made before every write).
  bool darf_schreiben();

  // The record-file object of a table name, created on first use; nullptr for unknown names.
  dbases* tabelle(const QString& name);

 private:
  std::array<std::unique_ptr<dbases>, 7> tabellen_;
};

// The facade, created on first use and kept until the program ends.
DB_Interface& datenbank();
// Tests: drop the facade (closing its files) and clear the record memory.
void setze_datenbank_zurueck();

// Reads a DATNUMMER-like text as the classic Val() does, rounded half to even.
double lies_zahl(const QString& text);
int64_t runde_gerade(double wert);
