// Record-set operations on 100,000 sets: a new set (no free one, so PERSON is scanned for a
// free set and the highest number), and the start-up alignment when the findings tables hold
// the first patient's records at their end.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "datastore/DB_Interface.h"
#include "datastore/dbpfad.h"
#include "findings/start.h"
#include "fixtures/table_builder.h"

namespace {

// kSaetze sets the size of every table. In the reversed variant the findings tables number their
// sets from kSaetze down to 1, so PERSON's first set is their last record.
constexpr int kSaetze = 100000;
const QString P = QStringLiteral("PERSON");
const QString C1 = QStringLiteral("CMDDAT1");
const QString C2 = QStringLiteral("CMDDAT2");

// The tables are built once; every benchmark works on its own copy. In "umgekehrt" the
// findings tables hold the sets in reverse order, so PERSON's first set is their last record.
const QString& vorlagen(bool umgekehrt) {
  // The folder is static, so it lives until the program exits. Both variants share it, each in its
  // own subfolder, and every Kopie copies from there.
  static QTemporaryDir ordner;
  static QString pfade[2];
  // The bool picks the index (false 0, true 1). An empty path means that variant is not built yet,
  // so each variant is written at most once per process.
  QString& d = pfade[umgekehrt];
  if (d.isEmpty()) {
    d = ordner.path() + (umgekehrt ? "/umgekehrt/" : "/gleich/");
    QDir().mkpath(d);
    TableBuilder person, cmd1, cmd2;
    person.field("DATNUMMER", 10).field("ANREDE", 4).field("GEEHRTER", 20).field("VORNAME", 30)
        .field("NACHNAME", 30).field("STRASSE", 30).field("PLZ", 6).field("ORT", 30)
        .field("PATNR", 10).field("GEBDATUM", 8).field("UNTDATUM", 8).field("SERNR", 2);
    cmd1.field("DATNUMMER", 10).field("TWWW11", 60);
    cmd2.field("DATNUMMER", 10);
    for (int k = 0; k < 12; ++k) cmd2.field(QStringLiteral("T%1").arg(1341 + k), 1);
    for (int i = 1; i <= kSaetze; ++i) {
      // First names repeat every 311 sets and last names every 977.
      person.record({QString::number(i), "Herr", "", QStringLiteral("Vorname%1").arg(i % 311),
                     QStringLiteral("Nachname%1").arg(i % 977), "Hauptstraße 1", "12345",
                     "Musterstadt", QString::number(900000 + i), "01021960", "15032010", "0"});
      // Example with kSaetze = 100000: at i = 1 the findings record gets number 100000, and at i =
      // 100000 it gets 1, so set 1 is the last record.
      const QString n = QString::number(umgekehrt ? kSaetze + 1 - i : i);
      cmd1.record({n});
      cmd2.record({n, "J", "N", "N", "J", "N", "J", "N", "J", "N", "J", "N", "J"});
    }
    person.write(d + "person.fct");
    cmd1.write(d + "cmddat1.fct");
    cmd2.write(d + "cmddat2.fct");
  }
  return d;
}

struct Kopie {
  explicit Kopie(bool umgekehrt) {
    // For the copy's lifetime the lock test is replaced by one that always returns true. The
    // destructor calls setze_sperrtest again with no argument.
    setze_sperrtest([] { return true; });
    // ordner is a member, so it is created before this body runs and its path already exists here.
    dbpfad = ordner.path() + '/';
    // The first call to vorlagen for a variant builds its tables, so that cost falls outside any
    // timing loop.
    for (const char* name : {"person.fct", "cmddat1.fct", "cmddat2.fct"})
      QFile::copy(vorlagen(umgekehrt) + name, dbpfad + name);
    DB_Interface& db = datenbank();
    db.oeffne_datenbank(P, dbpfad + "person.fct");
    db.oeffne_datenbank(C1, dbpfad + "cmddat1.fct");
    db.oeffne_datenbank(C2, dbpfad + "cmddat2.fct");
    // Each table starts on its first set before the benchmark begins.
    db.erster_satz(P);
    db.erster_satz(C1);
    db.erster_satz(C2);
  }
  // Runs before the member ordner and its files are removed.
  ~Kopie() {
    setze_datenbank_zurueck();
    setze_sperrtest();
  }
  QTemporaryDir ordner;
};

void BM_NewRecordSet(benchmark::State& state) {
  Kopie k(false);
  DB_Interface& db = datenbank();
  for (auto _ : state) {
    // A false result stops the benchmark with an error instead of timing a failed call.
    if (!db.setze_auf_leeren_datensatz()) {
      state.SkipWithError("no new set");
      return;
    }
  }
  // The counter reports the table size, not the number of iterations.
  state.counters["record_sets"] = kSaetze;
}
BENCHMARK(BM_NewRecordSet)->Unit(benchmark::kMillisecond);

void BM_StartupAlignmentAtTheEnd(benchmark::State& state) {
  Kopie k(true);
  DB_Interface& db = datenbank();
  for (auto _ : state) {
    // Each iteration puts the findings tables back on their first record, which here is set
    // kSaetze. The alignment then has to walk to their end to reach set 1.
    db.erster_satz(C1);
    db.erster_satz(C2);
    richte_befundtabellen_aus();
  }
  // After the last iteration, CMDDAT2's current DATNUMMER must be "1", which is its last record.
  if (db.hole_datum(C2, "DATNUMMER") != QStringLiteral("1"))
    state.SkipWithError("the findings tables did not end on set 1");
  state.counters["record_sets"] = kSaetze;
}
BENCHMARK(BM_StartupAlignmentAtTheEnd)->Unit(benchmark::kMillisecond);

void BM_WalkBackToRememberedSets(benchmark::State& state) {
  Kopie k(false);
  DB_Interface& db = datenbank();
  // All three tables are placed on record kSaetze, their last. speichere_satzzeiger remembers
  // these positions, and each iteration moves to the first record and then restores them.
  db.tabelle(P)->Go(kSaetze);
  db.tabelle(C1)->Go(kSaetze);
  db.tabelle(C2)->Go(kSaetze);
  db.speichere_satzzeiger();
  for (auto _ : state) {
    db.erster_satz(P);
    db.erster_satz(C1);
    db.erster_satz(C2);
    db.setze_satzzeiger_zurueck();
  }
  state.counters["record_sets"] = kSaetze;
}
BENCHMARK(BM_WalkBackToRememberedSets)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs all three registered benchmarks.
BENCHMARK_MAIN();
