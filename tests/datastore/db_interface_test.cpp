/*
 * Tests DB_Interface, the facade over the PERSON, CMDDAT1 and CMDDAT2 tables. They cover lookup of
 * table and field names, moving between records and the end tests, and which writes another copy's
 * lock drops. They also cover how every write first records the current DATNUMMER values in the
 * satzzeiger_* globals, the labels errors are reported under, failed opens, and two copies
 * appending at once. Each test writes table files through the fixture's TableBuilder, binds a
 * facade to them with oeffne, and sets the lock state with sperre_frei, sperre_meine or
 * sperre_fremd before the calls it checks.
 */
#include <functional>

#include "datastore_fixture.h"
#include "fixtures/scripted_messagebox.h"
#include "platform/runtime_error.h"

namespace {
const QString P = QStringLiteral("PERSON");
const QString C1 = QStringLiteral("CMDDAT1");
const QString C2 = QStringLiteral("CMDDAT2");
}  // namespace

// Shares one facade, db; zwei_saetze must run before db is used, because oeffne binds it to the
// files that call has just written.
class DbInterfaceTest : public DatastoreTest {
 protected:
  // Two record sets, numbered 1 and 2, in all three tables.
  void zwei_saetze() {
    // Each PERSON row holds DATNUMMER, NACHNAME, VORNAME and a fourth value "0"; the same numbers
    // 1 and 2 in all three tables make two complete sets.
    schreibe_tabellen(person().record({"1", "Alt", "Anna", "0"}).record({"2", "Berg", "Bernd", "0"}),
                      cmddat1().record({"1", "alt.rtf"}).record({"2", "berg.rtf"}),
                      cmddat2().record({"1", "J", "N"}).record({"2", "N", "J"}));
    oeffne(db);
  }
  DB_Interface db;
};

TEST_F(DbInterfaceTest, TableNamesAreMatchedWithoutCase) {
  zwei_saetze();
  // Every spelling must resolve to the same table object, so the lookup ignores case.
  for (const char* name : {"person", "Person", "PERSON"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(db.tabelle(name), db.tabelle(P));
    EXPECT_EQ(db.anzahl_datensaetze(name), 2);
    db.gehe_zu_satz(name, 2);
    EXPECT_EQ(db.hole_datum(P, "NACHNAME"), "Berg");
    db.erster_satz(name);
    // Field names are matched without case too.
    EXPECT_EQ(db.hole_datum(name, "nachname"), "Alt");
  }
  // Empty, longer, space-padded and prefix names give no table. Every query then answers its
  // neutral value, and every write does nothing without raising.
  for (const char* name : {"", "PERSONX", " PERSON", "CMDDAT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(db.tabelle(name), nullptr);
    EXPECT_FALSE(db.end_of_file(name));
    EXPECT_FALSE(db.begin_of_file(name));
    EXPECT_EQ(db.anzahl_datensaetze(name), 0);
    // A null QString, not just an empty one, lets callers tell an unknown table from a blank
    // field.
    EXPECT_TRUE(db.hole_datum(name, 1).isNull());
    EXPECT_TRUE(db.hole_buffer(name).isEmpty());
    db.schreibe_datum(name, 1, "9");
    db.update_db(name);
    db.setze_buffer(name, "x");
  }
  // PERSON still reads "1", so none of the writes to unknown names reached it.
  EXPECT_EQ(db.hole_datum(P, 1), "1");
}

TEST_F(DbInterfaceTest, MovingReadingAndTheEnds) {
  zwei_saetze();
  // Opening leaves PERSON on record 1.
  EXPECT_TRUE(db.begin_of_file(P));
  EXPECT_FALSE(db.end_of_file(P));
  db.naechster_satz(P);
  EXPECT_TRUE(db.end_of_file(P));  // on the last record already
  // Stepping on from the last record keeps record 2 instead of moving past the end.
  db.naechster_satz(P);
  EXPECT_EQ(db.hole_datum(P, "DATNUMMER"), "2");

  // Numbers outside the table move nothing, and never append.
  const QByteArray datei = lies(pfad("person.fct"));
  db.schreibe_datum(P, "VORNAME", "ungespeichert");
  // Zero, a number past the count and the negative codes all leave the record alone. The unsaved
  // VORNAME survives, which shows no record was reread, and the count stays 2, so -5 does not
  // append here.
  for (int32_t n : {0, 3, -1, -2, -5}) db.gehe_zu_satz(P, n);
  EXPECT_EQ(db.hole_datum(P, "VORNAME"), "ungespeichert");
  EXPECT_EQ(db.anzahl_datensaetze(P), 2);
  EXPECT_EQ(lies(pfad("person.fct")), datei);
  // A valid number rereads record 2 from the file and drops the unsaved change.
  db.gehe_zu_satz(P, 2);
  EXPECT_EQ(db.hole_datum(P, "VORNAME"), "Bernd");

  // A whole record moved between tables' buffers; the file follows only with update_db.
  EXPECT_TRUE(db.hole_datum(P, "FEHLT").isNull());
  db.erster_satz(P);
  const QByteArray erster = db.hole_buffer(P);
  db.gehe_zu_satz(P, 2);
  // The whole record buffer of record 2 is replaced by record 1's bytes; the file still holds the
  // old record until schreibe_gesamt.
  db.setze_buffer(P, erster);
  EXPECT_EQ(db.hole_datum(P, "NACHNAME"), "Alt");
  EXPECT_EQ(lies(pfad("person.fct")), datei);
  db.schreibe_gesamt(P);
  // schreibe_gesamt writes the buffer at record 2's offset in the file.
  EXPECT_EQ(lies(pfad("person.fct")).mid(person().recordOffset(2), erster.size()), erster);

  // One record: first and last at once.
  ASSERT_TRUE(cmddat2().record({"5", "J", "J"}).write(pfad("eins.fct")));
  // Rebinds CMDDAT2 to another file that has a single record.
  db.oeffne_datenbank(C2, pfad("eins.fct"));
  db.erster_satz(C2);
  EXPECT_TRUE(db.begin_of_file(C2));
  EXPECT_TRUE(db.end_of_file(C2));
  // Stepping on from the only record stays on it.
  db.naechster_satz(C2);
  EXPECT_EQ(db.hole_datum(C2, 1), "5");
}

TEST_F(DbInterfaceTest, OnlyAnotherCopysLockDropsWrites) {
  enum class Sperre { keine, meine, fremde };
  enum class Schreiben { feld, satz, puffer };
  struct Fall {
    Sperre sperre;
    Schreiben art;
    bool wirkt;
  };
  // Only another copy's lock refuses a field write or update_db. setze_buffer touches memory
  // alone, so it works under every lock state.
  const Fall faelle[] = {
      {Sperre::keine, Schreiben::feld, true},   {Sperre::keine, Schreiben::satz, true},
      {Sperre::keine, Schreiben::puffer, true}, {Sperre::meine, Schreiben::feld, true},
      {Sperre::meine, Schreiben::satz, true},   {Sperre::meine, Schreiben::puffer, true},
      {Sperre::fremde, Schreiben::feld, false}, {Sperre::fremde, Schreiben::satz, false},
      {Sperre::fremde, Schreiben::puffer, true},
  };
  zwei_saetze();
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::Message() << "lock " << int(f.sperre) << " write " << int(f.art));
    if (f.sperre == Sperre::keine) {
      sperre_frei();
    } else if (f.sperre == Sperre::meine) {
      sperre_meine();
    } else {
      sperre_fremd();
    }
    db.gehe_zu_satz(P, 2);
    // The 99s let each case see whether its write took the current numbers.
    satzzeiger_person = satzzeiger_cmddat1 = satzzeiger_cmddat2 = 99;
    const QByteArray datei = lies(pfad("person.fct"));
    QByteArray neu = db.hole_buffer(P);
    // Bytes 11 to 14 begin NACHNAME, after the deletion flag and the ten-character DATNUMMER, so
    // "Berg" becomes "Neu " and reads back as "Neu".
    neu.replace(11, 4, "Neu ");

    switch (f.art) {
      case Schreiben::feld:
        db.schreibe_datum(P, "NACHNAME", "Neu");
        EXPECT_EQ(db.hole_datum(P, "NACHNAME"), f.wirkt ? "Neu" : "Berg");
        EXPECT_EQ(satzzeiger_person, f.wirkt ? 2 : 99);
        // CMDDAT2 was never moved, so the number remembered for it is that of its record 1.
        EXPECT_EQ(satzzeiger_cmddat2, f.wirkt ? 1 : 99);
        // A field write changes the buffer only; the file is unchanged.
        EXPECT_EQ(lies(pfad("person.fct")), datei);
        break;
      case Schreiben::satz:
        db.setze_buffer(P, neu);
        db.update_db(P);
        // The buffer keeps the new bytes in every case; only the file depends on the lock.
        EXPECT_EQ(lies(pfad("person.fct")) != datei, f.wirkt);
        EXPECT_EQ(db.hole_buffer(P), neu);
        break;
      case Schreiben::puffer:
        db.setze_buffer(P, neu);
        EXPECT_EQ(db.hole_datum(P, "NACHNAME"), "Neu");
        // Setting the buffer does not take the numbers.
        EXPECT_EQ(satzzeiger_person, 99);
        EXPECT_EQ(lies(pfad("person.fct")), datei);
        break;
    }
    if (f.sperre == Sperre::keine) {
      // With the lock free, a field write or update_db takes the lock, while setting the buffer
      // does not.
      EXPECT_EQ(semaphore_gesetzt, f.art != Schreiben::puffer);
    }
    // Put record 2 back for the next case.
    sperre_meine();
    db.schreibe_datum(P, "NACHNAME", "Berg");
    db.update_db(P);
  }
}

TEST_F(DbInterfaceTest, RecordMemoryTakesTheNumbersBeforeTheWrite) {
  struct Fall {
    const char* datnummer;
    double erinnert;
  };
  // Kept exactly: a rounded number could name another set.
  const Fall faelle[] = {{"", 0},     {"17", 17},   {"17A", 17}, {" 2.5", 2.5}, {"3.5", 3.5},
                         {"-4", -4}, {"x1", 0},    {"1 2", 12}, {"+8-", 8},    {".5", 0.5}};
  TableBuilder p = person();
  for (const Fall& f : faelle) p.record({f.datnummer, "Name"});
  // CMDDAT1 gets two records numbered 40 and 41, so moving it to record 2 makes 41 its remembered
  // number.
  schreibe_tabellen(p, cmddat1().record({"40"}).record({"41"}), cmddat2().record({"50"}));
  oeffne(db);
  db.gehe_zu_satz(C1, 2);
  for (size_t i = 0; i < std::size(faelle); ++i) {
    SCOPED_TRACE(faelle[i].datnummer);
    db.gehe_zu_satz(P, int32_t(i + 1));
    db.schreibe_datum(C2, "T1341", "J");  // a write to any table takes all three numbers
    EXPECT_EQ(satzzeiger_person, faelle[i].erinnert);
    EXPECT_EQ(satzzeiger_cmddat1, 41);
    EXPECT_EQ(satzzeiger_cmddat2, 50);
  }

  // Writing DATNUMMER itself remembers the number it replaces.
  db.gehe_zu_satz(P, 2);
  // Record 2 holds "17". Overwriting DATNUMMER remembers that old value, and the field then reads
  // 55.
  db.schreibe_datum(P, "Datnummer", int64_t(55));
  EXPECT_EQ(satzzeiger_person, 17);
  EXPECT_EQ(db.hole_datum(P, 1), "55");

  // A number beyond 32 bits is remembered as it is.
  db.schreibe_datum(P, 1, "99999999999");
  db.schreibe_datum(P, "NACHNAME", "Weiter");
  EXPECT_EQ(satzzeiger_person, 9999999999.0);  // cut to the field's ten characters
  EXPECT_EQ(db.hole_datum(P, "NACHNAME"), "Weiter");
}

TEST_F(DbInterfaceTest, ErrorsAreReportedUnderTheOperationsLabel) {
  struct Fall {
    const char* label;
    std::function<void(DB_Interface&)> tue;
    int nummer;
  };
  // Each operation reports its error number under its own label, and the labels differ in form
  // from one operation to another.
  const Fall faelle[] = {
      {"DB Interface:Sub erster_satz", [](DB_Interface& d) { d.erster_satz(P); }, 62},
      {"DB Interface:Sub naechster_satz", [](DB_Interface& d) { d.naechster_satz(P); }, 62},
      {"Error in Module2: Sub gehe_zu_satz", [](DB_Interface& d) { d.gehe_zu_satz(P, 2); }, 62},
      {"Error in Module2: Function anzahl_datensaetze",
       [](DB_Interface& d) { EXPECT_EQ(d.anzahl_datensaetze(P), 0); }, 62},
      {"DB Interface:Sub update_db", [](DB_Interface& d) { d.update_db(C2); }, 63},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.label);
    // PERSON is cut inside record 1 after the open; CMDDAT2 has no records.
    schreibe_tabellen(person().record({"1"}).record({"2"}), cmddat1(), cmddat2());
    DB_Interface d;
    oeffne(d);
    // After the cut, record 1 is only five bytes long, so reading it fails. update_db on the empty
    // CMDDAT2 fails for lack of a record.
    ASSERT_TRUE(QFile::resize(pfad("person.fct"), person().recordOffset(1) + 5));
    // Clear any error left over from setup so that exactly one error is counted.
    fehler.clear();
    erwarte_fehler();
    f.tue(d);
    ASSERT_EQ(fehler.size(), 1u);
    EXPECT_EQ(fehler[0].nummer, f.nummer);
    EXPECT_EQ(fehler[0].label, f.label);
  }
  // The Boolean tests cannot fail here; after a failed step they answer true.
}

TEST_F(DbInterfaceTest, FailedOpenShowsItsOwnBoxAndRaisesTheSameError) {
  ScriptedMessageBoxes boxen;
  // One scripted OK answer for each of the two boxes.
  boxen.answer(platform::MsgResult::OK).answer(platform::MsgResult::OK);
  int nummer = 0;
  try {
    db.oeffne_datenbank(P, pfad("fehlt.fct"));
  } catch (const platform::RuntimeError& e) {
    nummer = e.number();
  }
  // A missing file raises 53 after its box.
  EXPECT_EQ(nummer, 53);
  // The failed open does not create the file.
  EXPECT_FALSE(QFile::exists(pfad("fehlt.fct")));

  TableBuilder kaputt = person();
  QByteArray bytes = kaputt.bytes();
  // The wrong header length gives 59.
  bytes[8] = char(bytes[8] + 1);  // header length
  ASSERT_TRUE(TableBuilder::writeBytes(pfad("kaputt.fct"), bytes));
  QString text;
  try {
    db.oeffne_datenbank(P, pfad("kaputt.fct"));
  } catch (const platform::RuntimeError& e) {
    nummer = e.number();
    text = e.text();
  }
  EXPECT_EQ(nummer, 59);

  ASSERT_EQ(boxen.requests().size(), 2u);
  const platform::MsgRequest& r = boxen.requests()[0];
  // The box text is the message plus two carriage returns and the error number, shown with an OK
  // button and no icon.
  EXPECT_EQ(r.text, "Datei nicht gefunden: " + pfad("fehlt.fct") + "\r\r(Error #53)");
  EXPECT_EQ(r.title, "Error in DB_Interface: Sub oeffne_datenbank");
  EXPECT_EQ(r.buttons, platform::MsgButtons::OK);
  EXPECT_EQ(r.icon, platform::MsgIcon::None);
  // The second box repeats the raised error's own text, which names the file.
  EXPECT_EQ(boxen.requests()[1].text, text + "\r\r(Error #59)");
  EXPECT_TRUE(text.contains("kaputt.fct"));
}

TEST_F(DbInterfaceTest, TwoCopiesAppendingKeepBothRecords) {
  schreibe_tabellen(person().record({"1", "Erster"}), cmddat1().record({"1"}),
                    cmddat2().record({"1"}));
  sperre_meine();
  DB_Interface a, b;
  oeffne(a);
  oeffne(b);
  // Each copy counted one record at its start; the second sees the first one's set.
  EXPECT_EQ(a.erzeuge_neuen_datensatz(), 2);
  a.schreibe_datum(P, "NACHNAME", "von A");
  a.update_db(P);
  // B was opened before A appended, yet it still gets 3, so the new number is taken from the file
  // at the time of the request.
  EXPECT_EQ(b.erzeuge_neuen_datensatz(), 3);
  b.schreibe_datum(P, "NACHNAME", "von B");
  b.update_db(P);

  // A third facade, opened afresh, reads the files as the two appends left them.
  DB_Interface c;
  oeffne(c);
  for (const QString& t : {P, C1, C2}) {
    SCOPED_TRACE(t.toStdString());
    EXPECT_EQ(a.tabelle(t)->RecordNumber(), 2);
    EXPECT_EQ(b.tabelle(t)->RecordNumber(), 3);
    // A's count includes B's record as well.
    EXPECT_EQ(a.anzahl_datensaetze(t), 3);
    QStringList nummern;
    for (int32_t i = 1; i <= c.anzahl_datensaetze(t); ++i) {
      c.gehe_zu_satz(t, i);
      nummern << c.hole_datum(t, 1);
    }
    EXPECT_EQ(nummern, QStringList({"1", "2", "3"}));
  }
  QStringList namen;
  for (int32_t i = 1; i <= 3; ++i) {
    c.gehe_zu_satz(P, i);
    namen << c.hole_datum(P, "NACHNAME");
  }
  // The names in order show that neither append overwrote the other's record.
  EXPECT_EQ(namen, QStringList({"Erster", "von A", "von B"}));
}

TEST_F(DbInterfaceTest, TakingTheFreeLockCountsOtherCopiesRecords) {
  schreibe_tabellen(person().record({"1"}), cmddat1(), cmddat2());
  oeffne(db);
  sperre_meine();
  DB_Interface andere;
  oeffne(andere);
  // The other copy appends two records while db still counts the single record it saw at open.
  andere.tabelle(P)->Go(-5);
  andere.tabelle(P)->Go(-5);
  // The other copy ends; this one writes next and takes the lock.
  sperre_frei();
  db.schreibe_datum(P, "NACHNAME", "x");
  EXPECT_TRUE(semaphore_gesetzt);
  // Taking the free lock rereads the count, so db now sees the other copy's two records.
  EXPECT_EQ(db.tabelle(P)->NoRecords(), 3);
}
