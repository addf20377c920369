// Writes the empty table templates person.fct, cmddat1.fct and cmddat2.fct into the folder
// named on the command line. Each holds one blank record set numbered 1, so that a new
// installation starts on a valid set which the first new patient reuses.
#include <QDir>
#include <QString>
#include <cstdio>
#include <vector>

#include "fixtures/table_builder.h"

namespace {

// Wide enough that no real value is cut: names, streets and towns as long as a VDDS hand-over
// or a typed entry plausibly gets.
constexpr int kName = 50;
// A notes file name is the surname followed by birth and examination date (yyyyMMdd each)
// and ".rtf".
constexpr int kNotizname = kName + 8 + 8 + 4;

struct Feld {
  const char* name;
  int breite;
};
struct Tabelle {
  const char* datei;
  std::vector<Feld> felder;
};

const std::vector<Tabelle> kTabellen = {
    {"person.fct",
     {{"DATNUMMER", 10},
      {"ANREDE", 10},
      {"GEEHRTER", 30},
      {"VORNAME", kName},
      {"NACHNAME", kName},
      {"STRASSE", kName},
      {"PLZ", 10},
      {"ORT", kName},
      {"PATNR", 20},
      {"GEBDATUM", 8},
      {"UNTDATUM", 8},
      {"SERNR", 2}}},
    {"cmddat1.fct", {{"DATNUMMER", 10}, {"TWWW11", kNotizname}}},
    {"cmddat2.fct",
     {{"DATNUMMER", 10},
      {"T1341", 1},
      {"T1342", 1},
      {"T1343", 1},
      {"T1344", 1},
      {"T1345", 1},
      {"T1346", 1},
      {"T1347", 1},
      {"T1348", 1},
      {"T1349", 1},
      {"T1350", 1},
      {"T1351", 1},
      {"T1352", 1}}},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const QString ordner = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(ordner)) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  for (const Tabelle& t : kTabellen) {
    TableBuilder b;
    for (const Feld& f : t.felder) b.field(QString::fromLatin1(f.name), f.breite);
    b.record({QStringLiteral("1")});
    const QString pfad = ordner + QLatin1Char('/') + QString::fromLatin1(t.datei);
    if (!b.write(pfad)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(pfad));
      return 1;
    }
  }
  return 0;
}
