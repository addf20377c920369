// The patient box on large practices, offscreen: filling it from 10,000 and 100,000 record
// sets, selecting the patient at the end of the list, a keystroke that completes nothing, and
// dropping the list down.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "datastore/DB_Interface.h"
#include "datastore/dbpfad.h"
#include "findings/patientenliste.h"
#include "fixtures/table_builder.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/hauptform.h"
#include "platform/dialog_runner.h"
#include "platform/events.h"

namespace {

const QString P = QStringLiteral("PERSON");
const QString kLetzter = QStringLiteral("Zyzzyva, Zoe");

// Tables of n sets; the last set in the files is also the last entry of the list. Names
// repeat and a quarter are follow-ups, as in a practice.
void schreibe_tabellen(const QString& ordner, int n) {
  TableBuilder person, cmd1, cmd2;
  person.field("DATNUMMER", 10)
      .field("ANREDE", 4)
      .field("GEEHRTER", 20)
      .field("VORNAME", 30)
      .field("NACHNAME", 30)
      .field("STRASSE", 30)
      .field("PLZ", 6)
      .field("ORT", 30)
      .field("PATNR", 10)
      .field("GEBDATUM", 8)
      .field("UNTDATUM", 8)
      .field("SERNR", 2);
  cmd1.field("DATNUMMER", 10).field("TWWW11", 60);
  cmd2.field("DATNUMMER", 10);
  for (int k = 0; k < 12; ++k) cmd2.field(QStringLiteral("T%1").arg(1341 + k), 1);
  for (int i = 1; i <= n; ++i) {
    const QString nr = QString::number(i);
    const bool letzter = i == n;
    person.record({nr, "Herr", "", letzter ? "Zoe" : QStringLiteral("Vorname%1").arg(i % 1013),
                   letzter ? "Zyzzyva" : QStringLiteral("Nachname%1").arg(i % 977), "Hauptstraße 1",
                   "12345", "Musterstadt", nr, "01021960", "15032010", QString::number(i % 4)});
    cmd1.record({nr, ""});
    cmd2.record({nr, "J", "N", "N", "J", "N", "J", "J", "N", "N", "J", "N", "J"});
  }
  person.write(ordner + "person.fct");
  cmd1.write(ordner + "cmddat1.fct");
  cmd2.write(ordner + "cmddat2.fct");
}

// The main window on tables of n sets; built once per size.
struct Praxis {
  explicit Praxis(int n) {
    dbpfad = ordner.path() + '/';
    schreibe_tabellen(dbpfad, n);
    for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"}) {
      const QString tabelle = QString::fromLatin1(t);
      datenbank().oeffne_datenbank(tabelle, dbpfad + tabelle.toLower() + ".fct");
      datenbank().erster_satz(tabelle);
    }
    erzeuge_hauptform()->show();
    QApplication::processEvents();
  }
  ~Praxis() {
    zerstoere_hauptform();
    setze_datenbank_zurueck();
  }
  QTemporaryDir ordner;
};

std::unique_ptr<Praxis>& aktuelle_praxis() {
  static std::unique_ptr<Praxis> p;
  return p;
}

Praxis& praxis(int n) {
  std::unique_ptr<Praxis>& p = aktuelle_praxis();
  static int groesse = 0;
  if (groesse != n) {
    p.reset();
    p = std::make_unique<Praxis>(n);
    groesse = n;
  }
  return *p;
}

void BM_FuellePatientenbox(benchmark::State& state) {
  praxis(int(state.range(0)));
  // The current set is the last one: the walks back have the longest way.
  for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"})
    datenbank().gehe_zu_satz(QString::fromLatin1(t), int32_t(state.range(0)));
  for (auto _ : state) fuelle_patientenbox();
  state.counters["eintraege"] = fhauptform->cbopatienten->count();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FuellePatientenbox)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WaehleLetztenPatienten(benchmark::State& state) {
  praxis(int(state.range(0)));
  fuelle_patientenbox();
  QComboBox* box = fhauptform->cbopatienten;
  if (box->itemText(box->count() - 1) != kLetzter) state.SkipWithError("wrong last entry");
  for (auto _ : state) {
    state.PauseTiming();
    datenbank().erster_satz(P);
    patientenbox_wird_gefuellt = true;
    platform::setComboText(box, kLetzter);
    patientenbox_wird_gefuellt = false;
    state.ResumeTiming();
    fhauptform->cmd_OK_Click();
  }
  if (datenbank().hole_datum(P, "DATNUMMER") != QString::number(state.range(0)))
    state.SkipWithError("the last patient was not selected");
}
BENCHMARK(BM_WaehleLetztenPatienten)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A typed character that begins no entry: the completion looks at every entry.
void BM_TippeOhneTreffer(benchmark::State& state) {
  praxis(int(state.range(0)));
  fuelle_patientenbox();
  QLineEdit* feld = fhauptform->cbopatienten->lineEdit();
  for (auto _ : state) {
    feld->setText(QStringLiteral("q"));
    feld->setCursorPosition(1);
    fhauptform->cbopatienten_Change();
  }
  if (feld->text() != QStringLiteral("q")) state.SkipWithError("completed");
}
BENCHMARK(BM_TippeOhneTreffer)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_KlappeListeAuf(benchmark::State& state) {
  praxis(int(state.range(0)));
  fuelle_patientenbox();
  QComboBox* box = fhauptform->cbopatienten;
  for (auto _ : state) {
    box->showPopup();
    QApplication::processEvents();
    box->hidePopup();
  }
}
BENCHMARK(BM_KlappeListeAuf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  setze_sperrtest([] { return true; });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  aktuelle_praxis().reset();  // the window goes before the application
  benchmark::Shutdown();
  return 0;
}
