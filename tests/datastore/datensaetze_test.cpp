#include <QFileInfo>
#include <algorithm>
#include <array>
#include <map>

#include "datastore_fixture.h"
#include "fixtures/scripted_messagebox.h"

namespace {
const QString P = QStringLiteral("PERSON");
const QString C1 = QStringLiteral("CMDDAT1");
const QString C2 = QStringLiteral("CMDDAT2");

struct Person {
  QString nummer, nachname, vorname;
};
}  // namespace

class DatensaetzeTest : public DatastoreTest {
 protected:
  // PERSON from the rows; CMDDAT1 and CMDDAT2 with one record for every numbered row, each
  // with a notes name and findings of its own.
  void tabellen(const std::vector<Person>& zeilen) {
    TableBuilder p = person(), c1 = cmddat1(), c2 = cmddat2();
    for (const Person& z : zeilen) {
      p.record({z.nummer, z.nachname, z.vorname, "0"});
      if (z.nummer.isEmpty()) continue;
      c1.record({z.nummer, "notiz" + z.nummer + ".rtf"});
      c2.record({z.nummer, "J", "J"});
    }
    schreibe_tabellen(p, c1, c2);
    neu();
  }
  // A fresh facade on the table files.
  void neu() {
    db = std::make_unique<DB_Interface>();
    oeffne(*db);
  }
  QByteArray dateien() {
    return lies(pfad("person.fct")) + lies(pfad("cmddat1.fct")) + lies(pfad("cmddat2.fct"));
  }
  QString nummer(const QString& t) { return db->hole_datum(t, "DATNUMMER"); }

  std::unique_ptr<DB_Interface> db;
};

TEST_F(DatensaetzeTest, FreeSetIsReusedElseANewOneNumbered) {
  const Person meier{"1", "Meier", "Hans"}, berg{"2", "Berg", "Bernd"}, alt{"5", "Alt", "Anna"};
  struct Fall {
    const char* name;
    std::vector<Person> zeilen;
    QString nummer;        // of the set made current
    int32_t personsatz;    // its PERSON record
    int32_t anzahl;        // PERSON records afterwards
  };
  const Fall faelle[] = {
      {"empty table", {}, "-9", 1, 1},
      {"numbers 1 2 5", {meier, berg, alt}, "6", 4, 4},
      {"free set at 2", {meier, {"2", "Neuer_Patient", "Alt"}, alt}, "2", 2, 3},
      {"two free sets", {meier, berg, {"3", "", ""}, {"4", "X", "Y"}, {"5", "A", "B"},
                         {"6", "C", "D"}, {"7", "Neuer_Patient", ""}}, "3", 3, 7},
      {"free record without number", {{"4", "Meier", "Hans"}, {"", "", ""}}, "5", 2, 2},
      {"padded placeholder", {meier, {"2", " Neuer_Patient ", "x"}}, "2", 2, 2},
      {"placeholder in other case", {meier, {"2", "neuer_patient", "x"}}, "3", 3, 3},
      {"blank surname, first name given", {meier, {"2", "", "Anna"}}, "3", 3, 3},
      {"surname, blank first name", {meier, {"2", "Meier", ""}}, "3", 3, 3},
      {"all numbers blank", {{"", "Meier", "Hans"}}, "-9", 2, 2},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    sperre_meine();
    tabellen(f.zeilen);
    const qint64 groesse = QFileInfo(pfad("person.fct")).size();

    ASSERT_TRUE(db->setze_auf_leeren_datensatz());
    EXPECT_EQ(nummer(P), f.nummer);
    EXPECT_EQ(db->tabelle(P)->RecordNumber(), f.personsatz);
    EXPECT_EQ(db->anzahl_datensaetze(P), f.anzahl);
    if (f.anzahl == int32_t(f.zeilen.size())) {
      EXPECT_EQ(QFileInfo(pfad("person.fct")).size(), groesse);
    }
    // The other two tables stand on the set's records, whose findings and notes name are
    // blank on disk.
    for (const QString& t : {C1, C2}) {
      EXPECT_EQ(nummer(t), f.nummer);
      DB_Interface frisch;
      oeffne(frisch);
      frisch.gehe_zu_satz(t, db->tabelle(t)->RecordNumber());
      EXPECT_EQ(frisch.hole_buffer(t), db->hole_buffer(t));
      EXPECT_EQ(frisch.hole_datum(t, 2), "");
    }
    EXPECT_EQ(db->hole_datum(P, "NACHNAME"),
              f.personsatz <= int32_t(f.zeilen.size())
                  ? f.zeilen[size_t(f.personsatz - 1)].nachname.trimmed()
                  : "");
  }
}

TEST_F(DatensaetzeTest, NewSetNeedsTheLockAndANumberThatFits) {
  // Another copy holds the lock: nothing is appended or written.
  tabellen({{"1", "Meier", "Hans"}});
  sperre_fremd();
  const QByteArray vorher = dateien();
  EXPECT_FALSE(db->setze_auf_leeren_datensatz());
  EXPECT_FALSE(db->erzeuge_neuen_datensatz().has_value());
  EXPECT_FALSE(db->db_neuer_satz(7));
  EXPECT_EQ(dateien(), vorher);
  EXPECT_EQ(db->tabelle(P)->NoRecords(), 1);

  // At the numbering limit the request fails with a message and nothing is appended.
  sperre_meine();
  struct Fall {
    const char* name;
    TableBuilder person;
  };
  TableBuilder schmal;
  schmal.field("DATNUMMER", 2).field("NACHNAME", 10).field("VORNAME", 10);
  const Fall faelle[] = {
      {"beyond 32 bits", person().record({"2147483647", "Meier", "Hans"})},
      {"wider than the field", schmal.record({"99", "Meier", "Hans"})},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    schreibe_tabellen(f.person, cmddat1(), cmddat2());
    DB_Interface d;
    oeffne(d);
    const QByteArray vorher = dateien();
    ScriptedMessageBoxes boxen;
    boxen.answer(platform::MsgResult::OK);
    EXPECT_FALSE(d.setze_auf_leeren_datensatz());
    ASSERT_EQ(boxen.requests().size(), 1u);
    EXPECT_TRUE(boxen.requests()[0].text.contains("kein weiterer Datensatz angelegt werden"))
        << boxen.requests()[0].text.toStdString();
    EXPECT_EQ(dateien(), vorher);
    // PERSON stands where it stood, the empty findings tables on no record.
    EXPECT_EQ(d.tabelle(P)->RecordNumber(), 1);
    EXPECT_EQ(d.tabelle(C1)->RecordNumber(), 0);
  }
}

TEST_F(DatensaetzeTest, AlignmentAddsAMissingFindingsRecordOnlyWhenAllowed) {
  TableBuilder p = person(), c1 = cmddat1(), c2 = cmddat2();
  p.record({"1", "Alt"}).record({"2", "Berg"}).record({"3", "Cron"});
  c1.record({"3", "c.rtf"}).record({"2", "b.rtf"}).record({"1", "a.rtf"});
  c2.record({"1", "J", "J"}).record({"3", "N", "J"});  // set 2 has no findings record

  // Without the lock: CMDDAT2 stands on no record, with blank findings; nothing is written,
  // and a later write cannot land on another set's record.
  schreibe_tabellen(p, c1, c2);
  neu();
  sperre_fremd();
  const QByteArray vorher = dateien();
  const QByteArray c2_vorher = lies(pfad("cmddat2.fct"));
  EXPECT_TRUE(db->synchronisiere_datenbanken(2));
  EXPECT_EQ(db->hole_datum(P, "NACHNAME"), "Berg");
  EXPECT_EQ(db->hole_datum(C1, "TWWW11"), "b.rtf");
  EXPECT_EQ(db->tabelle(C2)->RecordNumber(), 0);
  EXPECT_EQ(nummer(C2), "2");
  EXPECT_EQ(db->hole_datum(C2, "T1341"), "");
  EXPECT_EQ(dateien(), vorher);
  sperre_frei();
  db->schreibe_datum(C2, "T1341", "J");
  erwarte_fehler();
  db->update_db(C2);
  ASSERT_EQ(fehler.size(), 1u);
  EXPECT_EQ(fehler[0].nummer, 63);
  EXPECT_EQ(lies(pfad("cmddat2.fct")), c2_vorher);

  // With the lock: a record carrying the set's number is appended.
  db.reset();
  schreibe_tabellen(p, c1, c2);
  neu();
  sperre_meine();
  EXPECT_TRUE(db->synchronisiere_datenbanken(2));
  EXPECT_EQ(db->tabelle(C2)->RecordNumber(), 3);
  EXPECT_EQ(db->anzahl_datensaetze(C2), 3);
  EXPECT_EQ(nummer(C2), "2");
  EXPECT_FALSE(db->synchronisiere_datenbanken(2));  // now all three have it
  EXPECT_FALSE(db->synchronisiere_datenbanken(3));
  EXPECT_EQ(db->tabelle(C1)->RecordNumber(), 1);
  EXPECT_EQ(db->tabelle(C2)->RecordNumber(), 2);

  // A number PERSON lacks leaves PERSON on its last record.
  EXPECT_TRUE(db->synchronisiere_datenbanken(9));
  EXPECT_EQ(db->tabelle(P)->RecordNumber(), 3);
}

TEST_F(DatensaetzeTest, WalkBackToTheRememberedSet) {
  tabellen({{"1", "Alt", "A"}, {"2", "Berg", "B"}, {"3", "Cron", "C"}});
  db->speichere_satzzeiger();  // all on set 1, record 1
  EXPECT_EQ(satzzeiger_person, 1);
  db->synchronisiere_datenbanken(3);
  db->setze_satzzeiger_zurueck();
  for (const QString& t : {P, C1, C2}) {
    EXPECT_EQ(db->tabelle(t)->RecordNumber(), 1) << t.toStdString();
    EXPECT_EQ(nummer(t), "1");
  }
  // A table already on its set is not moved (not even read again).
  db->gehe_zu_satz(P, 2);
  db->speichere_satzzeiger();
  db->setze_buffer(P, db->hole_buffer(P).replace(11, 4, "Neu "));
  db->setze_satzzeiger_zurueck();
  EXPECT_EQ(db->hole_datum(P, "NACHNAME"), "Neu");
  // A number no record has: the table ends on its last record.
  satzzeiger_cmddat1 = 42;
  db->setze_satzzeiger_zurueck();
  EXPECT_EQ(db->tabelle(C1)->RecordNumber(), 3);
}

TEST_F(DatensaetzeTest, CompleteDeletionBlanksTheSetAndKeepsItsRecords) {
  tabellen({{"1", "Alt", "Anna"}, {"2", "Berg", "Bernd"}, {"3", "Cron", "Carl"}});
  db->synchronisiere_datenbanken(2);
  const QByteArray vorher = dateien();

  // Refused while another copy holds the lock, or when the three records are not one set.
  sperre_fremd();
  EXPECT_FALSE(db->loesche_aktuellen_satz_vollstaendig());
  sperre_meine();
  db->gehe_zu_satz(C2, 1);
  EXPECT_FALSE(db->loesche_aktuellen_satz_vollstaendig());
  EXPECT_EQ(dateien(), vorher);

  db->gehe_zu_satz(C2, 2);
  ASSERT_TRUE(db->loesche_aktuellen_satz_vollstaendig());
  EXPECT_EQ(dateien().size(), vorher.size());
  DB_Interface frisch;
  oeffne(frisch);
  EXPECT_FALSE(frisch.synchronisiere_datenbanken(2));
  for (const QString& t : {P, C1, C2}) {
    SCOPED_TRACE(t.toStdString());
    EXPECT_EQ(frisch.tabelle(t)->RecordNumber(), 2);
    EXPECT_EQ(db->tabelle(t)->RecordNumber(), 2);
    EXPECT_EQ(frisch.hole_datum(t, 1), "2");
    for (int k = 2; k <= frisch.tabelle(t)->NoFields(); ++k)
      EXPECT_EQ(frisch.hole_datum(t, k), t == P && k == 2 ? "Neuer_Patient" : "");
    frisch.gehe_zu_satz(t, 3);
    EXPECT_EQ(frisch.hole_datum(t, 1), "3");
    EXPECT_NE(frisch.hole_datum(t, 2), "");
  }

  // The next request for a free set takes it.
  ASSERT_TRUE(db->setze_auf_leeren_datensatz());
  EXPECT_EQ(db->tabelle(P)->RecordNumber(), 2);
  EXPECT_EQ(db->anzahl_datensaetze(P), 3);
}

// Tables a killed copy can leave behind: PERSON, CMDDAT1 and CMDDAT2 with different sets.
// Neither a new nor a reused set takes over a record of a living patient or a findings record
// without a PERSON record, and aligning on a number PERSON lacks appends nothing.
TEST_F(DatensaetzeTest, InconsistentTablesNeverLendAnotherPatientsRecords) {
  using Zeilen = std::vector<QStringList>;
  struct Fall {
    const char* name;
    Zeilen person, c1, c2;        // PERSON: DATNUMMER, NACHNAME, VORNAME, SERNR, PATNR
    int32_t ausrichten;           // 0: ask for a free set; else align on this number
    QString nummer;               // the set made current by the request
    std::vector<std::pair<QString, int>> frei;  // records (1-based) that belong to it
    std::array<int, 3> anzahl;    // record counts afterwards
  };
  const Zeilen zwei = {{"1", "Albers", "Anna", "0"}, {"2", "Berg", "Bernd", "0"}};
  const Zeilen c1_waisen = {{"1", "a.rtf"}, {"2", "b.rtf"}, {"3", "waise3.rtf"}, {"5", "w5.rtf"}};
  const Zeilen c2_waisen = {{"1", "J", "J"}, {"2", "J", "N"}, {"5", "N", "J"}};
  const Fall faelle[] = {
      {"free set carrying a living patient's number",
       {{"1", "Albers", "Anna", "0"}, {"1", "Neuer_Patient", "", "0"}, {"2", "Berg", "Bernd"}},
       {{"1", "a.rtf"}, {"2", "b.rtf"}}, {{"1", "J", "J"}, {"2", "J", "N"}}, 0, "3",
       {{P, 4}, {C1, 3}, {C2, 3}}, {4, 3, 3}},
      {"a later free set of its own is taken",
       {{"1", "Albers", "Anna", "0"}, {"1", "Neuer_Patient", "", "0"}, {"2", "", "", "0"}},
       {{"1", "a.rtf"}, {"2", "frei.rtf"}}, {{"1", "J", "J"}, {"2", "J", "N"}}, 0, "2",
       {{P, 3}, {C1, 2}, {C2, 2}}, {3, 2, 2}},
      {"findings records above PERSON's highest number", zwei, c1_waisen, c2_waisen, 0, "6",
       {{P, 3}, {C1, 5}, {C2, 4}}, {3, 5, 4}},
      {"free record without a number beside findings records without PERSON",
       {{"1", "Albers", "Anna", "0"}, {"", "", "", ""}}, {{"1", "a.rtf"}, {"2", "waise.rtf"}},
       {{"1", "J", "J"}, {"2", "N", "J"}}, 0, "3", {{P, 2}, {C1, 3}, {C2, 3}}, {2, 3, 3}},
      {"handed-over patient without names",
       {{"1", "Albers", "Anna", "0"}, {"2", "", "", "0", "8001"}},
       {{"1", "a.rtf"}, {"2", "v.rtf"}}, {{"1", "J", "J"}, {"2", "J", "J"}}, 0, "3",
       {{P, 3}, {C1, 3}, {C2, 3}}, {3, 3, 3}},
      {"align on a number only findings records carry", zwei, c1_waisen, c2_waisen, 3, "", {},
       {2, 4, 3}},
      {"align on a number no table holds", zwei, c1_waisen, c2_waisen, 9, "", {}, {2, 4, 3}},
  };
  // The records of a table file, read from its bytes.
  const auto saetze = [this](const QString& t) {
    const QByteArray b = lies(pfad(t.toLower() + ".fct"));
    const int kopf = quint8(b[8]) | quint8(b[9]) << 8, laenge = quint8(b[10]) | quint8(b[11]) << 8;
    std::vector<QByteArray> s;
    for (qsizetype at = kopf; at + laenge <= b.size(); at += laenge) s.push_back(b.mid(at, laenge));
    return s;
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    TableBuilder p, c1 = cmddat1(), c2 = cmddat2();
    p.field("DATNUMMER", 10).field("NACHNAME", 40).field("VORNAME", 40).field("SERNR", 2)
        .field("PATNR", 20);
    for (const QStringList& z : f.person) p.record(z);
    for (const QStringList& z : f.c1) c1.record(z);
    for (const QStringList& z : f.c2) c2.record(z);
    schreibe_tabellen(p, c1, c2);
    neu();
    sperre_meine();
    std::map<QString, std::vector<QByteArray>> vorher;
    for (const QString& t : {P, C1, C2}) vorher[t] = saetze(t);

    if (f.ausrichten == 0) {
      ASSERT_TRUE(db->setze_auf_leeren_datensatz());
      for (const auto& [t, satz] : f.frei) {
        EXPECT_EQ(db->tabelle(t)->RecordNumber(), satz) << t.toStdString();
        EXPECT_EQ(nummer(t), f.nummer) << t.toStdString();
      }
    } else {
      db->synchronisiere_datenbanken(f.ausrichten);
    }
    for (int k = 0; k < 3; ++k) {
      const QString t = std::array{P, C1, C2}[size_t(k)];
      const auto nachher = saetze(t);
      ASSERT_EQ(int(nachher.size()), f.anzahl[size_t(k)]) << t.toStdString();
      for (size_t i = 0; i < vorher[t].size(); ++i) {
        const bool eigen = std::find(f.frei.begin(), f.frei.end(),
                                     std::pair<QString, int>{t, int(i) + 1}) != f.frei.end();
        if (!eigen) {
          EXPECT_EQ(nachher[i], vorher[t][i]) << t.toStdString() << " record " << i + 1;
        }
      }
    }
  }
}
