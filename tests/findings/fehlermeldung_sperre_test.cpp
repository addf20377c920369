// An error report in the copy that holds the lock (copy A: the real start-up and main window
// in this process) while a second copy runs on the same data folder (copy B: another process,
// tests/fixtures/zweite_kopie). Whatever B does while A's error dialog is open, A's next edit
// is either stored (A holds the lock again and B is refused) or refused with a message to A's
// user: never both copies silent, never B's stored change overwritten by A's older screen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>

#include "app/programmstart.h"
#include "datastore/semaphore.h"
#include "fixtures/dateien.h"
#include "fixtures/kopie_prozess.h"
#include "fixtures/start_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "support/frmError.h"

namespace {

const QString kGesperrt = QStringLiteral(
    "Die Datenbanken sind gesperrt, bitte beenden Sie erst die weitere Instanz. Speichern neuer "
    "Werte ist nicht möglich.");
const QString kNeuEingelesen = QStringLiteral(
    "Die Daten wurden inzwischen an einem anderen Arbeitsplatz bearbeitet und neu eingelesen. "
    "Bitte geben Sie Ihre letzte Änderung noch einmal ein.");

struct Fall {
  const char* name;
  // What copy B does, and when.
  enum Art {
    NachDerMeldung,      // starts after A's dialog was closed: refused
    WaehrendDerMeldung,  // takes the lock while A's dialog is open and keeps it
    KamUndGing,          // takes the lock while A's dialog is open, writes, lets it go
    KamOhneAenderung,    // takes the lock while A's dialog is open and lets it go unused
  } art;
};
void PrintTo(const Fall& f, std::ostream* os) { *os << f.name; }

class FehlermeldungSperre : public StartHarness, public ::testing::WithParamInterface<Fall> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHarness::SetUp());
    boxen.allowAny();
    Satz s = satz("1", "Albers", "Anna");
    s.patnr = "100";
    s.befund = befund({});
    schreibeTabellen(programmordner() + "/", {s}, {s}, {s});  // templates
    schreibeTabellen(datenordner(), {s}, {s}, {s});
    // No help text file in the program folder: the help of an item reports error 53, an
    // information-class error.
    ASSERT_FALSE(QFile::exists(programmordner() + "/hilfe_texte.rtf"));
  }
  void TearDown() override {
    b.reset();
    StartHarness::TearDown();
  }

  void starte_b() {
    ASSERT_TRUE(b_programm.isValid());
    b.emplace(QStringLiteral(ZWEITE_KOPIE), QStringList{b_programm.path()});
    ASSERT_EQ(b->befehl("ordner " + datenordner()), "ok");
  }

  long gemeldet(size_t ab, const QString& text) const {
    return std::count_if(boxen.requests().begin() + long(ab), boxen.requests().end(),
                         [&](const platform::MsgRequest& r) { return r.text == text; });
  }

  QString feld(const char* name) {
    return dbfread_saetze(datenordner() + "cmddat2.fct")[0]
        .toObject()
        .value(QString::fromLatin1(name))
        .toString()
        .trimmed();
  }

  QTemporaryDir b_programm;
  std::optional<KopieProzess> b;
};

TEST_P(FehlermeldungSperre, NeverBothCopiesSilent) {
  const Fall fall = GetParam();
  ASSERT_TRUE(Main(0));
  ASSERT_TRUE(semaphore_gesetzt);
  frmHaupt& f = *fhauptform;
  const size_t boxen_vorher = boxen.requests().size();

  // The help of item 1: its text and its video are missing, "O&K" in each information
  // dialog. B acts while the first one is open.
  QStringList details;
  const auto ok = [&](QDialog& d) {
    auto* e = qobject_cast<frmError*>(&d);
    ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
    EXPECT_EQ(e->windowTitle().toStdString(), "Information");
    details << e->Details();
    if (details.size() == 1 && fall.art != Fall::NachDerMeldung) {
      starte_b();
      EXPECT_EQ(b->befehl("sperre"), "1") << "free while the report is shown";
      if (fall.art == Fall::KamUndGing) {
        EXPECT_EQ(b->befehl("schreibe CMDDAT2 T1345 J"), "1");
      }
      if (fall.art == Fall::KamUndGing || fall.art == Fall::KamOhneAenderung) {
        EXPECT_EQ(b->befehl("frei"), "1");
      }
    }
    e->cmdOK->click();
  };
  dialoge.then(ok).then(ok);
  klick(f.imgHotSpot[0]);
  warte();
  ASSERT_EQ(details.size(), 2);
  for (const QString& d : details) EXPECT_TRUE(d.startsWith("Error 53: ")) << d.toStdString();
  if (fall.art == Fall::NachDerMeldung) {
    starte_b();
    EXPECT_EQ(b->befehl("sperre"), "0") << "A holds the lock again after O&K";
  }

  // A ticks item 1 of the screening, then once more another one.
  f.mstmenu->setCurrentIndex(1);
  warte();
  klick(f.chkmnu[0]);
  warte();
  EXPECT_EQ(f.chkmnu[0]->isChecked(), fall.art != Fall::KamUndGing);
  switch (fall.art) {
    case Fall::KamOhneAenderung:
      // Nothing changed meanwhile: stored without a word.
      EXPECT_EQ(feld("T1341"), "J");
      EXPECT_EQ(boxen.requests().size(), boxen_vorher);
      break;
    case Fall::NachDerMeldung:
      EXPECT_EQ(feld("T1341"), "J") << "stored";
      EXPECT_EQ(gemeldet(boxen_vorher, kGesperrt), 0);
      EXPECT_EQ(b->befehl("schreibe CMDDAT2 T1347 B"), "0") << "B is refused";
      break;
    case Fall::WaehrendDerMeldung:
      EXPECT_EQ(feld("T1341"), "N") << "not stored";
      EXPECT_EQ(gemeldet(boxen_vorher, kGesperrt), 1) << "A's user is told";
      EXPECT_EQ(b->befehl("schreibe CMDDAT2 T1347 B"), "1") << "B is the writer";
      break;
    case Fall::KamUndGing:
      // B's change is kept and shown; A's tick made on the old screen is asked for again.
      EXPECT_EQ(feld("T1345"), "J");
      EXPECT_EQ(feld("T1341"), "N");
      EXPECT_EQ(gemeldet(boxen_vorher, kNeuEingelesen), 1);
      EXPECT_TRUE(f.chkmnu[2]->isChecked());
      EXPECT_FALSE(f.chkmnu[0]->isChecked());
      klick(f.chkmnu[0]);
      warte();
      EXPECT_EQ(feld("T1341"), "J");
      EXPECT_EQ(feld("T1345"), "J");
      break;
  }
  klick(f.chkmnu[1]);
  warte();
  EXPECT_EQ(feld("T1343"), fall.art == Fall::WaehrendDerMeldung ? "N" : "J");
  EXPECT_EQ(gemeldet(boxen_vorher, kGesperrt), fall.art == Fall::WaehrendDerMeldung ? 1 : 0)
      << "told once";
  EXPECT_EQ(semaphore_gesetzt, fall.art != Fall::WaehrendDerMeldung);
}

INSTANTIATE_TEST_SUITE_P(
    Sperre, FehlermeldungSperre,
    ::testing::Values(Fall{"ZweiteKopieNachDerMeldung", Fall::NachDerMeldung},
                      Fall{"ZweiteKopieWaehrendDerMeldung", Fall::WaehrendDerMeldung},
                      Fall{"ZweiteKopieKamUndGing", Fall::KamUndGing},
                      Fall{"ZweiteKopieKamOhneAenderung", Fall::KamOhneAenderung}),
    [](const ::testing::TestParamInfo<Fall>& i) { return std::string(i.param.name); });

}  // namespace
