// Walks that read a table in blocks.
#include <QFile>

#include "datastore/dbases.h"
#include "datastore_fixture.h"
#include "platform/runtime_error.h"

namespace {

class StapellesenTest : public DatastoreTest {
 protected:
  // Records 1..n: DATNUMMER the record number, NAME "n<number>". Short records, so that a
  // walk crosses several blocks.
  QString tabelle(int n) {
    TableBuilder t;
    t.field("DATNUMMER", 6).field("NAME", 8);
    for (int i = 1; i <= n; ++i) t.record({QString::number(i), QStringLiteral("n%1").arg(i)});
    EXPECT_TRUE(t.write(pfad("t.fct")));
    return pfad("t.fct");
  }
};

TEST_F(StapellesenTest, AWalkReadsEveryRecordAsTheSingleReads) {
  const int n = 12000;  // 15-byte records: about 4,400 to a block
  dbases d;
  d.FileOpen(tabelle(n));
  std::vector<QByteArray> einzeln;
  for (int i = 1; i <= n; ++i) {
    d.Go(i);
    einzeln.push_back(d.RecBuf());
  }
  dbases::Stapellesen stapel(d);
  for (int i = 1; i <= n; ++i) {
    d.Go(i);
    ASSERT_EQ(d.RecBuf(), einzeln[size_t(i - 1)]) << i;
  }
  // Backwards and by jumps too.
  for (int i : {n, 1, 4500, 4499, 9000, 2}) {
    d.Go(i);
    ASSERT_EQ(d.GetData("DATNUMMER"), QString::number(i));
  }
}

TEST_F(StapellesenTest, AWriteThroughTheTableIsSeenAtOnce) {
  dbases d;
  d.FileOpen(tabelle(10));
  dbases::Stapellesen stapel(d);
  d.Go(3);
  d.WriteData("NAME", "neu");
  d.UpDate();
  d.Go(4);
  d.Go(3);
  EXPECT_EQ(d.GetData("NAME"), "neu");
  d.Go(-5);  // append
  d.Go(-2);
  EXPECT_EQ(d.RecordNumber(), 11);
  EXPECT_EQ(d.GetData("NAME"), "");
}

TEST_F(StapellesenTest, AFileCutShortIsAnErrorNotStaleData) {
  const QString datei = tabelle(10);
  dbases d;
  d.FileOpen(datei);
  dbases::Stapellesen stapel(d);
  QFile f(datei);
  ASSERT_TRUE(f.resize(f.size() - 15 * 6));  // records 5..10 and the end mark gone
  d.Go(3);
  EXPECT_EQ(d.GetData("NAME"), "n3");
  d.Go(4);
  int nummer = 0;
  try {
    d.Go(5);
  } catch (const platform::RuntimeError& e) {
    nummer = e.number();
  }
  EXPECT_EQ(nummer, 62);
  EXPECT_EQ(d.RecBuf(), QByteArray(d.Recordlength(), ' '));
}

}  // namespace
