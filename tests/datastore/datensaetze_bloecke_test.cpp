// Record-set operations on tables of several read blocks: the scans read in blocks, the
// writes after them must still reach the file.
#include "datastore/dbases.h"
#include "datastore_fixture.h"

namespace {
const QString P = QStringLiteral("PERSON");
const QString C1 = QStringLiteral("CMDDAT1");
const QString C2 = QStringLiteral("CMDDAT2");
constexpr int kSaetze = 6000;  // CMDDAT2's 14-byte records fill more than one 64 KiB block

class DatensaetzeBloeckeTest : public DatastoreTest {
 protected:
  // Sets 1..kSaetze; PERSON record `frei` is a free set; the findings tables hold the sets in
  // reverse order, all with findings "J".
  void tabellen(int frei) {
    TableBuilder p = person(), c1 = cmddat1(), c2 = cmddat2();
    for (int i = 1; i <= kSaetze; ++i) {
      const QString n = QString::number(i);
      p.record({n, i == frei ? "Neuer_Patient" : "Name" + n, "Vorname", "0"});
      const QString r = QString::number(kSaetze + 1 - i);
      c1.record({r, "notiz" + r + ".rtf"});
      c2.record({r, "J", "J"});
    }
    schreibe_tabellen(p, c1, c2);
    db = std::make_unique<DB_Interface>();
    oeffne(*db);
  }
  // A record as the file holds it, read by an object of its own.
  static QByteArray auf_platte(const QString& datei, int32_t satz) {
    dbases d;
    d.FileOpen(datei);
    d.Go(satz);
    return d.RecBuf();
  }
  static int32_t anzahl_auf_platte(const QString& datei) {
    dbases d;
    d.FileOpen(datei);
    return d.NoRecords();
  }
  std::unique_ptr<DB_Interface> db;
};

TEST_F(DatensaetzeBloeckeTest, AFreeSetInALaterBlockIsReusedAndBlankedOnDisk) {
  tabellen(5000);
  ASSERT_TRUE(db->setze_auf_leeren_datensatz());
  EXPECT_EQ(db->tabelle(P)->RecordNumber(), 5000);
  // Set 5000 is record 1001 of the reversed findings tables.
  for (const QString& t : {C1, C2}) {
    EXPECT_EQ(db->tabelle(t)->RecordNumber(), 1001) << t.toStdString();
    EXPECT_EQ(db->hole_datum(t, "DATNUMMER"), "5000");
    EXPECT_EQ(db->hole_datum(t, 2), "");
  }
  EXPECT_EQ(auf_platte(pfad("cmddat1.fct"), 1001), db->hole_buffer(C1));
  EXPECT_EQ(auf_platte(pfad("cmddat2.fct"), 1001), db->hole_buffer(C2));
  EXPECT_EQ(auf_platte(pfad("cmddat2.fct"), 1000).mid(11, 2), "JJ");
}

TEST_F(DatensaetzeBloeckeTest, WithoutAFreeSetANewOneIsAppendedAboveTheHighestNumber) {
  tabellen(0);
  ASSERT_TRUE(db->setze_auf_leeren_datensatz());
  for (const QString& t : {P, C1, C2}) {
    const QString datei = pfad(t.toLower() + ".fct");
    EXPECT_EQ(anzahl_auf_platte(datei), kSaetze + 1) << t.toStdString();
    EXPECT_EQ(db->tabelle(t)->RecordNumber(), kSaetze + 1);
    EXPECT_EQ(db->hole_datum(t, "DATNUMMER"), QString::number(kSaetze + 1));
    EXPECT_EQ(auf_platte(datei, kSaetze + 1), db->hole_buffer(t));
  }
  // The new set is still blank, so the next scan finds it as the free one.
  ASSERT_TRUE(db->setze_auf_leeren_datensatz());
  EXPECT_EQ(db->tabelle(P)->RecordNumber(), kSaetze + 1);
  EXPECT_EQ(anzahl_auf_platte(pfad("person.fct")), kSaetze + 1);
}

TEST_F(DatensaetzeBloeckeTest, AlignmentAndWalkBackReachTheLastBlock) {
  tabellen(0);
  // Set 1 is the last record of the findings tables.
  EXPECT_FALSE(db->synchronisiere_datenbanken(1));
  EXPECT_EQ(db->tabelle(C1)->RecordNumber(), kSaetze);
  EXPECT_EQ(db->tabelle(C2)->RecordNumber(), kSaetze);
  db->speichere_satzzeiger();
  for (const QString& t : {P, C1, C2}) db->gehe_zu_satz(t, 3000);
  db->setze_satzzeiger_zurueck();
  EXPECT_EQ(db->tabelle(P)->RecordNumber(), 1);
  EXPECT_EQ(db->tabelle(C2)->RecordNumber(), kSaetze);
  EXPECT_EQ(db->hole_buffer(C2), auf_platte(pfad("cmddat2.fct"), kSaetze));

  // A set the findings tables lack is appended behind their last block.
  dbases* p = db->tabelle(P);
  p->Go(-5);
  p->WriteData("DATNUMMER", QString::number(kSaetze + 7));
  p->UpDate();
  EXPECT_TRUE(db->synchronisiere_datenbanken(kSaetze + 7));
  for (const QString& t : {C1, C2}) {
    EXPECT_EQ(anzahl_auf_platte(pfad(t.toLower() + ".fct")), kSaetze + 1);
    EXPECT_EQ(auf_platte(pfad(t.toLower() + ".fct"), kSaetze + 1).mid(1, 10).trimmed(),
              QByteArray::number(kSaetze + 7));
  }
}

}  // namespace
