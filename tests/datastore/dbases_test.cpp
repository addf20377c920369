/*
 * Tests dbases, the class that reads and writes one table file of fixed-length records through a
 * single record buffer. The tests cover header layout and field offsets, the Go codes and the rule
 * on when the buffer is reread, empty and one-record tables, and field access by name or number.
 * They also cover Windows-1252 storage, appending over the end marker, refusal of damaged files
 * and wrong-length buffers, a file cut short after open, and FileClose. A final check has Python's
 * dbfread read a file this class wrote. Failures arrive as platform::RuntimeError numbers, which
 * fehlernummer turns into plain ints.
 */
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "datastore/dbases.h"
#include "datastore_fixture.h"
#include "platform/runtime_error.h"

namespace {

// The error number a call raises; 0 when it raises none.
template <class F>
int fehlernummer(F&& f) {
  // Any other exception passes through uncaught.
  try {
    f();
  } catch (const platform::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

// Reads the header's record count as a little-endian 32-bit value from bytes 4 to 7; for example,
// bytes 0B 00 00 00 give 11.
int32_t kopfanzahl(const QByteArray& datei) {
  return int32_t(uchar(datei[4]) | uchar(datei[5]) << 8 | uchar(datei[6]) << 16 |
                 uchar(datei[7]) << 24);
}

}  // namespace

class DbasesTest : public DatastoreTest {
 protected:
  // Three records numbered 1 to 3 with a name each.
  QString drei_saetze() {
    // Fields 4 and 6 wide plus the deletion flag give records of 11 bytes, after a 97-byte header
    // for two fields.
    TableBuilder t;
    t.field("DATNUMMER", 4).field("NAME", 6);
    t.record({"1", "eins"}).record({"2", "zwei"}).record({"3", "drei"});
    EXPECT_TRUE(t.write(pfad("t.fct")));
    return pfad("t.fct");
  }
};

TEST_F(DbasesTest, FieldsAndRecordsLieWhereTheHeaderSays) {
  TableBuilder t;
  t.field("A", 8).field("B", 20).field("C", 1);
  t.record({"11111111", "r1", "x"}).record({"22222222", "r2", "y"}).record({"33333333", "r3", "z"});
  ASSERT_TRUE(t.write(pfad("t.fct")));
  const QByteArray vorher = lies(pfad("t.fct"));

  dbases d;
  d.FileOpen(pfad("t.fct"));
  // Record length 30 is 8 + 20 + 1 bytes of fields plus the one-byte deletion flag.
  EXPECT_EQ(d.Recordlength(), 30);
  EXPECT_EQ(d.NoFields(), 3);
  EXPECT_EQ(d.NoRecords(), 3);
  EXPECT_EQ(d.RecBuf(), QByteArray(30, ' '));  // FileOpen reads no record
  d.Go(1);
  // Record 1 starts at 129, the header length for three fields, and record 3 starts at 129 + 2 ×
  // 30 = 189.
  EXPECT_EQ(d.RecBuf(), vorher.mid(129, 30));
  d.Go(3);
  EXPECT_EQ(d.RecBuf(), vorher.mid(189, 30));

  // Fields start at buffer positions 1, 9 and 29 (after the deletion flag).
  d.WriteData("A", "a");
  d.WriteData("B", "b");
  d.WriteData("C", "c");
  // Values are left-aligned and padded with spaces; the leading space is the deletion flag.
  const QByteArray satz = " a       b                   c";
  EXPECT_EQ(d.RecBuf(), satz);
  // UpDate writes only the current record, record 3, back at its offset.
  d.UpDate();
  QByteArray erwartet = vorher;
  erwartet.replace(189, 30, satz);
  EXPECT_EQ(lies(pfad("t.fct")), erwartet);
}

TEST_F(DbasesTest, GoCodes) {
  struct Fall {
    int32_t start, code, erwartet;
    bool neu_gelesen;  // an unwritten change of the buffer is gone
  };
  // Positive numbers go to that record, -1 to the first, -2 to the last, -3 to the previous and -4
  // to the next, stopping at the ends. Zero, a number past the count and -6 stay put and keep an
  // unsaved change. Moving to the current record, 2 to 2, still rereads it.
  const Fall faelle[] = {
      {1, 2, 2, true},   {3, -1, 1, true},  {1, -2, 3, true},  {2, -3, 1, true},
      {1, -3, 1, true},  {1, -4, 2, true},  {3, -4, 3, true},  {2, 0, 2, false},
      {2, 4, 2, false},  {2, -6, 2, false}, {2, 2, 2, true},
  };
  const QString datei = drei_saetze();
  const QByteArray vorher = lies(datei);
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::Message() << "start " << f.start << " code " << f.code);
    dbases d;
    d.FileOpen(datei);
    d.Go(f.start);
    // Changes the buffer without UpDate; the check after the move shows whether the record was
    // reread.
    d.WriteData("NAME", "neu");
    d.Go(f.code);
    EXPECT_EQ(d.RecordNumber(), f.erwartet);
    EXPECT_EQ(d.GetData("DATNUMMER"), QString::number(f.erwartet));
    EXPECT_EQ(d.GetData("NAME") == "neu", !f.neu_gelesen);
  }
  // No Go code writes the file.
  EXPECT_EQ(lies(datei), vorher);
}

TEST_F(DbasesTest, OneRecordAndEmptyTables) {
  TableBuilder eins;
  eins.field("DATNUMMER", 4).record({"7"});
  ASSERT_TRUE(eins.write(pfad("eins.fct")));
  dbases d;
  d.FileOpen(pfad("eins.fct"));
  d.Go(-1);
  // On a single record, the record is both the first and the last.
  EXPECT_TRUE(d.eof());
  EXPECT_TRUE(d.bof());
  for (int32_t code : {-4, -3}) {
    d.Go(code);
    EXPECT_EQ(d.RecordNumber(), 1);
    EXPECT_EQ(d.GetData(1), "7");
  }

  TableBuilder leer;
  leer.field("DATNUMMER", 4);
  ASSERT_TRUE(leer.write(pfad("leer.fct")));
  const QByteArray vorher = lies(pfad("leer.fct"));
  dbases e;
  e.FileOpen(pfad("leer.fct"));
  EXPECT_EQ(e.NoRecords(), 0);
  // With no records, every code leaves record 0 and a blank 5-byte buffer, discards the buffered
  // change, and reports end but not beginning.
  for (int32_t code : {-1, -2, -3, -4}) {
    e.WriteData(1, "x");
    e.Go(code);
    EXPECT_EQ(e.RecordNumber(), 0);
    EXPECT_EQ(e.RecBuf(), QByteArray(5, ' '));
    EXPECT_TRUE(e.eof());
    EXPECT_FALSE(e.bof());
  }
  // UpDate with no current record raises 63 and leaves the file as it was.
  EXPECT_EQ(fehlernummer([&] { e.UpDate(); }), 63);
  EXPECT_EQ(lies(pfad("leer.fct")), vorher);
  // Appending makes the first record, which is both the first and the last.
  e.Go(-5);
  EXPECT_EQ(e.NoRecords(), 1);
  EXPECT_EQ(e.RecordNumber(), 1);
  EXPECT_TRUE(e.bof());
  EXPECT_TRUE(e.eof());
}

TEST_F(DbasesTest, FieldAccessByNameAndNumber) {
  TableBuilder t;
  // The first two names differ only in case, and two fields are both called NAME.
  t.field("DATNUMMER", 10).field("Datnummer", 5).field("NAME", 5).field("NAME", 5);
  t.record({"  17", "klein", "erst", "zweit"});
  ASSERT_TRUE(t.write(pfad("t.fct")));
  dbases d;
  d.FileOpen(pfad("t.fct"));
  d.Go(1);
  EXPECT_EQ(d.FieldName(1), "DATNUMMER");  // NUL padding is not part of the name
  EXPECT_EQ(d.FieldName(2), "Datnummer");

  struct Lesen {
    Feld feld;
    QString erwartet;  // null: the empty value
  };
  // Names are trimmed, matched without case, and the first match wins, so "datnummer" reads field
  // 1 and "NAME" reads field 3. A string of digits counts as a field number. Out-of-range numbers
  // and unknown names give null, and values come back trimmed, so "  17" reads as "17".
  const Lesen lesen[] = {
      {"DATNUMMER", "17"}, {" Datnummer ", "17"}, {"datnummer", "17"}, {2, "klein"},
      {"NAME", "erst"},    {"3", "erst"},        {" 4 ", "zweit"},   {4, "zweit"},
      {0, QString()},      {-1, QString()},      {"FEHLT", QString()}, {5, QString()},
  };
  for (const Lesen& l : lesen) {
    SCOPED_TRACE(l.feld.istNummer ? QString::number(l.feld.nummer).toStdString()
                                  : l.feld.name.toStdString());
    const QString wert = d.GetData(l.feld);
    EXPECT_EQ(wert, l.erwartet);
    EXPECT_EQ(wert.isNull(), l.erwartet.isNull());
  }

  struct Schreiben {
    Feld feld;
    QString wert;
    QByteArray puffer;
  };
  const QByteArray alt = d.RecBuf();
  // Field 3 starts at buffer position 16, field 4 at 21; both are 5 wide.
  const Schreiben schreiben[] = {
      {"NAME", "abcdefg", alt.left(16) + "abcde" + alt.mid(21)},
      {"name", "ab", alt.left(16) + "ab   " + alt.mid(21)},
      {4, "", alt.left(21) + "     "},
      {0, "x", alt},
      {-1, "x", alt},
      {"FEHLT", "x", alt},
  };
  // A write is cut to the field width, padded with spaces, and blanks the field when the value is
  // empty. An invalid field leaves the buffer unchanged; "name" also hits the first NAME.
  for (const Schreiben& s : schreiben) {
    // Each case starts from the same buffer.
    d.setze_buffer(alt);
    d.WriteData(s.feld, s.wert);
    EXPECT_EQ(d.RecBuf(), s.puffer) << s.wert.toStdString();
  }
  d.setze_buffer(alt);
  d.WriteData("NAME", "ab");
  EXPECT_EQ(d.GetData("NAME"), "ab");
}

TEST_F(DbasesTest, TextIsStoredAsWindows1252) {
  struct Fall {
    QString geschrieben;
    QByteArray bytes;
    QString gelesen;
  };
  // Characters that Windows-1252 lacks are stored and read back as '?'. Each value is padded to
  // the eight-byte field.
  const Fall faelle[] = {
      {QStringLiteral("Müller"), "M\xfcller  ", QStringLiteral("Müller")},
      {QStringLiteral("Weiß"), "Wei\xdf    ", QStringLiteral("Weiß")},
      {QStringLiteral("€ 5"), "\x80 5     ", QStringLiteral("€ 5")},
      {QStringLiteral("Łódź"), "?\xf3" "d?    ", QStringLiteral("?ód?")},
  };
  TableBuilder t;
  t.field("NAME", 8);
  // Blank records are written first, then filled one by one through dbases.
  for (size_t i = 0; i < std::size(faelle); ++i) t.record({});
  ASSERT_TRUE(t.write(pfad("t.fct")));
  {
    dbases d;
    d.FileOpen(pfad("t.fct"));
    for (size_t i = 0; i < std::size(faelle); ++i) {
      d.Go(int32_t(i + 1));
      d.WriteData("NAME", faelle[i].geschrieben);
      d.UpDate();
    }
  }
  const QByteArray datei = lies(pfad("t.fct"));
  dbases d;
  d.FileOpen(pfad("t.fct"));
  for (size_t i = 0; i < std::size(faelle); ++i) {
    // The +1 skips the deletion flag.
    EXPECT_EQ(datei.mid(t.recordOffset(int(i + 1)) + 1, 8), faelle[i].bytes);
    d.Go(int32_t(i + 1));
    EXPECT_EQ(d.GetData("NAME"), faelle[i].gelesen);
  }
}

TEST_F(DbasesTest, AppendWritesBlankRecordOverEndMarkerAndCountsIt) {
  TableBuilder t;
  t.field("DATNUMMER", 4).field("NAME", 6);
  for (int i = 1; i <= 10; ++i) t.record({QString::number(i), "x"});
  ASSERT_TRUE(t.write(pfad("t.fct")));
  const QByteArray vorher = lies(pfad("t.fct"));
  ASSERT_EQ(vorher.back(), '\x1a');
  {
    dbases d;
    d.FileOpen(pfad("t.fct"));
    d.Go(5);
    d.Go(-5);
    // Appending from record 5 still adds record 11 and moves to it, with a blank 11-byte buffer.
    EXPECT_EQ(d.RecordNumber(), 11);
    EXPECT_EQ(d.NoRecords(), 11);
    EXPECT_TRUE(d.eof());
    EXPECT_EQ(d.RecBuf(), QByteArray(11, ' '));
  }
  const QByteArray nachher = lies(pfad("t.fct"));
  // The new record starts where the end marker stood, so the file grows by one record minus the
  // marker and ends without one.
  EXPECT_EQ(nachher.size(), t.recordOffset(12));  // the end marker is overwritten
  EXPECT_EQ(nachher.mid(t.recordOffset(11)), QByteArray(11, ' '));
  EXPECT_EQ(kopfanzahl(nachher), 11);
  // Only the header's count bytes change; the bytes before it, the rest of the header and the old
  // records stay the same.
  EXPECT_EQ(nachher.left(4), vorher.left(4));
  EXPECT_EQ(nachher.mid(8, t.recordOffset(11) - 8), vorher.mid(8, t.recordOffset(11) - 8));

  dbases wieder;
  wieder.FileOpen(pfad("t.fct"));
  // A fresh open takes the count from the updated header.
  EXPECT_EQ(wieder.NoRecords(), 11);
}

TEST_F(DbasesTest, DamagedOrMissingFilesAreRefused) {
  TableBuilder t;
  t.field("DATNUMMER", 4).field("NAME", 6);
  t.record({"1", "a"}).record({"2", "b"});
  const QByteArray gut = t.bytes();  // header 97 bytes, records of 11 bytes
  // Returns a copy of the good file with b written over it at offset at.
  auto mit = [&](int at, QByteArray b) { return QByteArray(gut).replace(at, b.size(), b); };

  struct Fall {
    const char* name;
    QByteArray bytes;
    int nummer;
  };
  // Header lengths and record lengths that disagree with the fields, and a blank field name, give
  // 59. A file too short for its header, descriptors, terminator or stated record count, or with a
  // negative count, gives 62.
  const Fall faelle[] = {
      {"header length one more", mit(8, QByteArray("\x62\x00", 2)), 59},
      {"header length one less", mit(8, QByteArray("\x60\x00", 2)), 59},
      {"record length one more", mit(10, QByteArray("\x0c\x00", 2)), 59},
      {"record length zero", mit(10, QByteArray("\x00\x00", 2)), 59},
      {"record length negative", mit(10, QByteArray("\x00\x80", 2)), 59},
      {"blank field name", mit(32, QByteArray(11, ' ')), 59},
      {"file shorter than the header", gut.left(20), 62},
      {"descriptors cut off", gut.left(70), 62},
      {"no terminator", gut.left(96), 62},
      {"count above the records", mit(4, QByteArray("\x03\x00\x00\x00", 4)), 62},
      {"negative count", mit(4, QByteArray("\xff\xff\xff\xff", 4)), 62},
      {"empty file", QByteArray(), 62},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(TableBuilder::writeBytes(pfad("t.fct"), f.bytes));
    dbases d;
    EXPECT_EQ(fehlernummer([&] { d.FileOpen(pfad("t.fct")); }), f.nummer);
    // A failed open leaves the object closed and the file unchanged.
    EXPECT_FALSE(d.istOffen());
    EXPECT_EQ(lies(pfad("t.fct")), f.bytes);
  }

  // A failed open keeps the table that was open before.
  ASSERT_TRUE(TableBuilder::writeBytes(pfad("gut.fct"), gut));
  dbases d;
  d.FileOpen(pfad("gut.fct"));
  // A failed open keeps the table that was open before and its contents readable.
  EXPECT_EQ(fehlernummer([&] { d.FileOpen(pfad("t.fct")); }), 62);
  d.Go(2);
  EXPECT_EQ(d.GetData("NAME"), "b");

  // Missing file or folder: nothing is created.
  EXPECT_EQ(fehlernummer([&] { d.FileOpen(pfad("fehlt.fct")); }), 53);
  EXPECT_EQ(fehlernummer([&] { d.FileOpen(pfad("ordner/fehlt.fct")); }), 76);
  EXPECT_FALSE(QFile::exists(pfad("fehlt.fct")));
  EXPECT_FALSE(QDir(pfad("ordner")).exists());
}

TEST_F(DbasesTest, BufferOfWrongLengthIsRefused) {
  const QString datei = drei_saetze();
  dbases d;
  d.FileOpen(datei);
  d.Go(2);
  const QByteArray alt = d.RecBuf();
  // Only the record length of 11 is accepted; shorter and longer buffers raise 59 and keep the old
  // buffer.
  for (int laenge : {0, 10, 12, 22}) {
    EXPECT_EQ(fehlernummer([&] { d.setze_buffer(QByteArray(laenge, 'x')); }), 59);
    EXPECT_EQ(d.RecBuf(), alt);
  }
  // The first byte, the deletion flag, is taken as given.
  d.setze_buffer("*9   neun  ");
  EXPECT_EQ(d.GetData("NAME"), "neun");
  d.UpDate();
  // Record 2 lies at 97 + 11; record 3 after it is untouched.
  EXPECT_EQ(lies(datei).mid(33 + 64 + 11, 11), "*9   neun  ");
  EXPECT_EQ(lies(datei).mid(33 + 64 + 22, 11), " 3   drei  ");
}

TEST_F(DbasesTest, FileCutShortAfterOpenGivesAnErrorNotACrash) {
  const QString datei = drei_saetze();
  dbases d;
  d.FileOpen(datei);
  // Keeps record 1 whole and five bytes of record 2.
  ASSERT_TRUE(QFile::resize(datei, 97 + 11 + 5));
  d.Go(1);
  EXPECT_EQ(d.GetData("NAME"), "eins");
  // Reading the partial record raises 62 and leaves a blank buffer.
  EXPECT_EQ(fehlernummer([&] { d.Go(2); }), 62);
  EXPECT_EQ(d.RecBuf(), QByteArray(11, ' '));
  EXPECT_EQ(fehlernummer([&] { d.lies_satzanzahl(); }), 62);
  // Appending to the cut file also raises 62 and does not lengthen it.
  EXPECT_EQ(fehlernummer([&] { d.Go(-5); }), 62);
  EXPECT_EQ(QFileInfo(datei).size(), 97 + 11 + 5);
}

TEST_F(DbasesTest, OnlyPlainObjectsCloseTheirFile) {
  const QString datei = drei_saetze();
  // Built with true, the object ignores FileClose and stays usable.
  dbases plain, tabelle(true);
  plain.FileOpen(datei);
  tabelle.FileOpen(datei);
  plain.FileClose();
  tabelle.FileClose();
  EXPECT_FALSE(plain.istOffen());
  EXPECT_TRUE(tabelle.istOffen());
  tabelle.Go(3);
  EXPECT_EQ(tabelle.GetData("NAME"), "drei");
}

// Debian's dbfread reads what our class wrote and agrees on every value.
TEST_F(DbasesTest, DbfreadAgreesWithWrittenTable) {
  TableBuilder t;
  t.field("DATNUMMER", 10).field("NACHNAME", 40).field("VORNAME", 40).field("GEBDATUM", 8)
      .field("T1341", 1);
  t.record({"1", "Alt", "Anna", "01021960", "N"}).record({"2", "Berg", "Bernd", "", "J"});
  ASSERT_TRUE(t.write(pfad("person.fct")));
  {
    dbases d;
    d.FileOpen(pfad("person.fct"));
    d.Go(1);
    d.WriteData("NACHNAME", QStringLiteral("Müller-Lüdenscheidt"));
    // The leading spaces are stored; GetData and the script both trim them away.
    d.WriteData("VORNAME", QStringLiteral("  José"));
    d.UpDate();
    d.Go(-5);
    d.WriteData(1, "3");
    d.WriteData("NACHNAME", QStringLiteral("Weiß € Œuvre"));
    d.WriteData("GEBDATUM", "311219991");  // cut to 8
    d.UpDate();
    d.Go(-5);  // stays blank
  }
  // Strict cp1252 decoding makes the script fail on any byte outside the code page. Leading blanks
  // are removed so its values match GetData's trimmed ones.
  const QString skript = QStringLiteral(
      "import json, sys\n"
      "from dbfread import DBF\n"
      "t = DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict', load=True)\n"
      "print(json.dumps({'fields': [f.name for f in t.fields],"
      " 'types': [f.type for f in t.fields],"
      " 'records': [[v.lstrip(' ') for v in r.values()] for r in t.records],"
      " 'deleted': len(t.deleted)}))\n");
  QProcess py;
  py.start(QStringLiteral("/usr/bin/python3"),
           {QStringLiteral("-c"), skript, pfad("person.fct")});
  // Waits up to 30 seconds; on a failing exit code the script's error output is shown.
  ASSERT_TRUE(py.waitForFinished(30000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  const QJsonObject j = QJsonDocument::fromJson(py.readAllStandardOutput()).object();

  dbases d;
  d.FileOpen(pfad("person.fct"));
  const QJsonArray saetze = j["records"].toArray();
  ASSERT_EQ(saetze.size(), d.NoRecords());
  // Two records were built, one was appended and filled, and one was appended and left blank.
  ASSERT_EQ(d.NoRecords(), 4);
  // No record carries a deletion flag.
  EXPECT_EQ(j["deleted"].toInt(), 0);
  for (int k = 1; k <= d.NoFields(); ++k) {
    EXPECT_EQ(j["fields"].toArray()[k - 1].toString(), d.FieldName(k));
    // Every field is read back as character type C.
    EXPECT_EQ(j["types"].toArray()[k - 1].toString(), "C");
  }
  for (int r = 1; r <= d.NoRecords(); ++r) {
    d.Go(r);
    const QJsonArray werte = saetze[r - 1].toArray();
    for (int k = 1; k <= d.NoFields(); ++k)
      EXPECT_EQ(werte[k - 1].toString(), d.GetData(k)) << "record " << r << " field " << k;
  }
  d.Go(1);
  EXPECT_EQ(d.GetData("NACHNAME"), QStringLiteral("Müller-Lüdenscheidt"));
  d.Go(3);
  EXPECT_EQ(d.GetData("NACHNAME"), QStringLiteral("Weiß € Œuvre"));
  EXPECT_EQ(d.GetData("GEBDATUM"), "31121999");
}
