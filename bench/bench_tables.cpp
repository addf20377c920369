// Table access through the facade on a PERSON-like table of 100,000 records.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "datastore/DB_Interface.h"
#include "datastore/dbpfad.h"
#include "fixtures/table_builder.h"

namespace {

const QString P = QStringLiteral("PERSON");

// Holds the field layout only. Each caller gets its own builder by value and adds records to it.
TableBuilder personfelder() {
  TableBuilder t;
  t.field("DATNUMMER", 10).field("ANREDE", 10).field("GEEHRTER", 40).field("VORNAME", 40)
      .field("NACHNAME", 40).field("STRASSE", 40).field("PLZ", 10).field("ORT", 40)
      .field("PATNR", 20).field("GEBDATUM", 8).field("UNTDATUM", 8).field("SERNR", 2);
  return t;
}

// The table is built once; every benchmark works on its own copy.
const QString& vorlage() {
  static QTemporaryDir ordner;
  // The lambda initialises a function-local static, so the 100,000-record template is written once
  // per process. Here VORNAME is unique per record, while NACHNAME repeats every 977.
  static QString datei = [] {
    TableBuilder t = personfelder();
    for (int i = 1; i <= 100000; ++i)
      t.record({QString::number(i), "Herr", "", QStringLiteral("Vorname%1").arg(i),
                QStringLiteral("Nachname%1").arg(i % 977), "Hauptstraße 1", "12345",
                "Musterstadt", QString::number(900000 + i), "01021960", "15032024", "0"});
    const QString d = ordner.path() + "/vorlage.fct";
    t.write(d);
    return d;
  }();
  return datei;
}

struct Kopie {
  Kopie() {
    dbpfad = ordner.path() + '/';
    // Every Kopie has a fresh temporary folder, so person.fct does not exist yet and the copy is
    // not blocked by an existing file.
    QFile::copy(vorlage(), ordner.path() + "/person.fct");
    datenbank().oeffne_datenbank(P, ordner.path() + "/person.fct");
  }
  ~Kopie() { setze_datenbank_zurueck(); }
  QTemporaryDir ordner;
};

void BM_FullWalkReadingThreeFields(benchmark::State& state) {
  Kopie k;
  DB_Interface& db = datenbank();
  // The count runs across all iterations, so SetItemsProcessed receives the total number of
  // records read.
  int64_t saetze = 0;
  for (auto _ : state) {
    db.erster_satz(P);
    for (;;) {
      benchmark::DoNotOptimize(db.hole_datum(P, "NACHNAME"));
      benchmark::DoNotOptimize(db.hole_datum(P, "VORNAME"));
      benchmark::DoNotOptimize(db.hole_datum(P, "DATNUMMER"));
      // The fields are read and counted before the end check, so the record the walk stops on is
      // included too.
      ++saetze;
      if (db.end_of_file(P)) break;
      db.naechster_satz(P);
    }
  }
  state.SetItemsProcessed(saetze);
}
BENCHMARK(BM_FullWalkReadingThreeFields)->Unit(benchmark::kMillisecond);

void BM_ThousandAppendsWithFieldWrites(benchmark::State& state) {
  Kopie k;
  DB_Interface& db = datenbank();
  // DATNUMMER continues from 100001 and keeps rising across iterations, because n is not reset.
  // The table grows by 1000 sets per iteration.
  int32_t n = 100000;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      db.tabelle(P)->Go(-5);
      db.schreibe_datum(P, "DATNUMMER", int64_t(++n));
      db.schreibe_datum(P, "NACHNAME", "Neu");
      db.schreibe_datum(P, "VORNAME", "Anna");
      db.schreibe_datum(P, "SERNR", int64_t(0));
      db.schreibe_gesamt(P);
    }
  }
  // Items are the written sets, 1000 per iteration.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandAppendsWithFieldWrites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
