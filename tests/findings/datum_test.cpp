/*
 * Checks how the date helpers join day, month and year into one eight-character DDMMYYYY text and
 * split such a text back, and how they tell a blank date from a real calendar date. Splitting
 * weighs both field orders against the current year, so those cases install a fixed clock and
 * reset it afterwards. The second half reads the SERNR field of PERSON records through the
 * database and checks the examination-point number, its text, its patient-box suffix and the row
 * selected in a 16-row list.
 */
#include "findings/datum.h"

#include <gtest/gtest.h>

#include <array>

#include "fixtures/platform_doubles.h"
#include "platform/clock.h"

namespace {

// One case: the three typed parts and the expected DDMMYYYY text, empty where no date results.
struct Zusammen {
  const char* tag;
  const char* monat;
  const char* jahr;
  const char* datum;
};

TEST(Datum, SetztDatumZusammen) {
  const Zusammen faelle[] = {
      {"7", "3", "83", "07031983"},
      {"", "", "", ""},  // a blank date: see ist_leeres_datum
      {" ", "", " ", ""},
      {"0", "00", "05", "01012005"},
      {"31", "12", "19834", "31129834"},  // a long year keeps its last four characters
      {" 5 ", " 3", " 1983 ", "05031983"},
      {"5", "3", "19", "05032019"},
      {"5", "3", "21", "05031921"},
      {"5", "3", "0", ""},  // one digit is a year begun, not one of this century
      {"5", "3", " 7 ", ""},
      {"5", "3", " ", ""},            // a day without its year: no date
      {"", "", "1983", "01011983"},
      {"5", "3", "20", "05032020"},
      {"5", "3", "198", ""},  // no four-digit year: no date
      {"5", "3", "19a3", ""},
  };
  // Prints the three inputs on failure, since an empty expectation alone does not show which case
  // failed.
  for (const auto& f : faelle)
    EXPECT_EQ(setze_datum_zusammen(f.tag, f.monat, f.jahr), QString::fromLatin1(f.datum))
        << f.tag << "|" << f.monat << "|" << f.jahr;
}

// One case: `heute` is the year the clock is set to, because the split prefers the reading whose
// year is not in the future.
struct Zerlegt {
  int heute;
  const char* datum;
  const char* tag;
  const char* monat;
  const char* jahr;
};

TEST(Datum, ZerlegtNachPlausibilitaet) {
  // Worked case: "20111205" read in 2011 gives 2011-12-05, but read in 2010 the year 2011 lies
  // ahead, both readings score alike and the tie goes to 20.11.1205.
  const Zerlegt faelle[] = {
      {2024, "05031983", "05", "03", "1983"},
      {2024, "19830305", "05", "03", "1983"},
      {2024, "01011900", "01", "01", "1900"},  // 1900 scores nothing: 0 against 2
      {2024, "00000000", "00", "00", "0000"},  // tie at 0: DDMMYYYY
      // YYYYMMDD 2011-12-05 against DDMMYYYY 20.11.1205: the year decides.
      {2011, "20111205", "05", "12", "2011"},
      {2010, "20111205", "20", "11", "1205"},  // a future year scores nothing: tie
      {2024, "0503", "05", "03", ""},
      {2024, "", "", "", ""},
      {2024, "x5031983", "x5", "03", "1983"},
  };
  // The clock must be installed before the loop, so that `zerlege_datum` sees the year each case
  // sets.
  platform::FixedClock uhr(QDateTime::currentDateTime());
  platform::setClock(&uhr);
  for (const auto& f : faelle) {
    uhr.set(QDateTime(QDate(f.heute, 6, 1), QTime(12, 0)));
    // "?" shows any part the split leaves unwritten instead of hiding it behind an empty default.
    QString t = "?", m = "?", j = "?";
    zerlege_datum(f.datum, t, m, j);
    EXPECT_EQ(t, QString::fromLatin1(f.tag)) << f.datum << " " << f.heute;
    EXPECT_EQ(m, QString::fromLatin1(f.monat)) << f.datum << " " << f.heute;
    EXPECT_EQ(j, QString::fromLatin1(f.jahr)) << f.datum << " " << f.heute;
  }
  // Removes the fixed clock so later tests read the real time again.
  platform::setClock(nullptr);
}

TEST(Datum, NurDreiLeereTeileSindEinLeeresDatum) {
  EXPECT_TRUE(ist_leeres_datum("", " ", "  "));
  EXPECT_FALSE(ist_leeres_datum("5", "", ""));
  EXPECT_FALSE(ist_leeres_datum("", "3", ""));
  EXPECT_FALSE(ist_leeres_datum("", "", "1983"));
  EXPECT_FALSE(ist_kalenderdatum("", "", ""));
  EXPECT_FALSE(ist_kalenderdatum("5", "3", ""));
}

// Only a date stored and read back as itself is one: before 1901 the stored text would be read
// the other way round.
TEST(Datum, KalenderdatumAbDemJahr1901) {
  // "31.04.1980" fails because April has 30 days, and "1.13.1980" fails on month 13.
  const std::pair<std::array<const char*, 3>, bool> faelle[] = {
      {{"0", "00", "1980"}, true},  {{"1", "1", "1901"}, true},   {{"29", "2", "96"}, true},
      {{"31", "12", "1900"}, false}, {{"19", "05", "1012"}, false}, {{"31", "04", "1980"}, false},
      {{"5", "3", "1"}, false},      {{"1", "13", "1980"}, false},
  };
  for (const auto& [d, gilt] : faelle)
    EXPECT_EQ(ist_kalenderdatum(d[0], d[1], d[2]), gilt) << d[0] << "." << d[1] << "." << d[2];
}

// "83" is widened to 1983 when joined, and the split returns the same eight characters.
TEST(Datum, ZusammenUndZerlegtIstDasselbe) {
  QString t, m, j;
  zerlege_datum(setze_datum_zusammen("7", "3", "83"), t, m, j);
  EXPECT_EQ(t + m + j, "07031983");
}

// Numbers 0 to 15 come back as typed text, "16", "100" and "-1" fall back to "0", text that is not
// a number is kept, and surrounding blanks are trimmed.
TEST(Zeitpunkt, TextAusSernr) {
  const std::pair<const char*, const char*> faelle[] = {
      {"", "0"},    {"0", "0"},   {"7", "7"},   {"15", "15"}, {"16", "0"},  {"-1", "0"},
      {"x1", "x1"}, {"05", "05"}, {".5", ".5"}, {"100", "0"}, {" 7 ", "7"}, {"x", "x"},
  };
  for (const auto& [sernr, text] : faelle)
    EXPECT_EQ(usz_aus_text(sernr), QString::fromLatin1(text)) << sernr;
}

}  // namespace

#include <QListWidget>

#include "datastore/DB_Interface.h"
#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"

namespace {

class ZeitpunktTest : public GuiHarness {};

TEST_F(ZeitpunktTest, SernrDerTabelle) {
  struct Fall {
    const char* sernr;
    const char* text;
    int zahl;
    const char* suffix;
  };
  const Fall faelle[] = {
      {"", "0", 0, ""},          {"0", "0", 0, ""},        {"7", "7", 7, " (07)"},
      {"15", "15", 15, " (15)"}, {"16", "0", 0, ""},       {"-1", "0", 0, ""},
      {"x1", "x1", 0, ""},       {"05", "05", 5, " (05)"}, {".5", ".5", 0, ""},  // half to even
      {"10", "10", 10, " (10)"},
  };
  std::vector<Satz> saetze;
  for (const auto& f : faelle) {
    Satz s;
    // Record numbers start at 1, so the loop below meets the cases in the order of `faelle`.
    s.datnummer = QString::number(saetze.size() + 1);
    s.nachname = "Muster";
    s.sernr = f.sernr;
    saetze.push_back(s);
  }
  schreibeTabellen(saetze);
  oeffneTabellen();
  QListWidget liste;
  fuelle_zeitpunktliste(&liste);
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.sernr);
    EXPECT_EQ(hole_usz(), QString::fromLatin1(f.text));
    EXPECT_EQ(hole_usz_zahl(), f.zahl);
    EXPECT_EQ(hole_usz_fuer_patientenbox(), QString::fromLatin1(f.suffix));
    setze_zeitpunkt(&liste);
    // The selected row equals the number, so an out-of-range SERNR selects row 0.
    EXPECT_EQ(liste.currentRow(), f.zahl);
    // Moves to the next record; the next case's checks depend on this step.
    datenbank().naechster_satz("PERSON");
  }
}

TEST_F(ZeitpunktTest, ListeUndGespeicherterIndex) {
  Satz s;
  s.datnummer = "1";
  s.nachname = "Muster";
  s.sernr = "3";
  schreibeTabellen({s});
  oeffneTabellen();
  frmHaupt* f = zeigeFenster();
  QListWidget* liste = f->lstzeitpunkt;

  fuelle_zeitpunktliste(liste);
  // One row for each examination point from 0 to 15.
  ASSERT_EQ(liste->count(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(liste->item(i)->text(), QString::number(i));
  EXPECT_EQ(liste->currentRow(), 0);

  liste->setCurrentRow(15);
  speichere_zeitpunkt();
  // The table is written out so that `lies` reads the stored SERNR and not the value still held in
  // memory.
  datenbank().schreibe_gesamt("PERSON");
  EXPECT_EQ(lies("person.fct")[0]["SERNR"], "15");
  EXPECT_EQ(hole_usz_fuer_patientenbox(), " (15)");

  // Nothing selected writes "-1", which reads back as the first examination.
  liste->setCurrentRow(-1);
  speichere_zeitpunkt();
  datenbank().schreibe_gesamt("PERSON");
  EXPECT_EQ(lies("person.fct")[0]["SERNR"], "-1");
  EXPECT_EQ(hole_usz(), "0");
  setze_zeitpunkt(liste);
  EXPECT_EQ(liste->currentRow(), 0);
}

}  // namespace
