#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>

// The shipped help text file: plain 7-bit rich text whose markers suit the help's cut-out.
// The cut-out drops each marker "TEXT<n>" and the 4 characters after it (3 after a two-digit
// marker); the marker's own line holds them, up to its paragraph end, so the shown text starts
// with the section's first word. A section ends before the next capital "TEXT".

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

const QString kSource = QStringLiteral(TRELVANO_SOURCE_DIR "/resources/hilfe_texte.rtf");

}  // namespace

TEST(HilfeDatei, IsPlainSevenBitRichText) {
  const QByteArray rtf = readFile(kSource);
  ASSERT_FALSE(rtf.isEmpty()) << kSource.toStdString();
  EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
  for (qsizetype i = 0; i < rtf.size(); ++i) {
    const auto c = static_cast<unsigned char>(rtf[i]);
    ASSERT_TRUE(c < 0x80 && (c >= 0x20 || c == '\r' || c == '\n')) << "byte " << int(c) << " at " << i;
  }
  // Non-ASCII letters only as \'hh escapes, no \uN escapes, groups balanced and closed at the end.
  EXPECT_FALSE(QString::fromLatin1(rtf).contains(QRegularExpression(R"(\\u-?\d)")));
  int depth = 0;
  qsizetype closedAt = -1;
  for (qsizetype i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
      continue;
    }
    if (rtf[i] == '{') ++depth;
    if (rtf[i] == '}' && --depth == 0 && closedAt < 0) closedAt = i;
    ASSERT_GE(depth, 0) << "at " << i;
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(rtf.mid(closedAt + 1).trimmed(), QByteArray()) << "text after the document's end";
}

TEST(HilfeDatei, MarkersStandInOrderWithTheDroppedCharactersOnTheirOwnLine) {
  const QString rtf = QString::fromLatin1(readFile(kSource));
  ASSERT_FALSE(rtf.isEmpty());

  // Every capital "TEXT" ends a section, so the only ones are the markers and the end mark.
  QStringList found;
  for (qsizetype at = rtf.indexOf("TEXT"); at >= 0; at = rtf.indexOf("TEXT", at + 1))
    found << rtf.mid(at, rtf.indexOf('\n', at) - at).trimmed();
  QStringList expected;
  for (int n = 0; n <= 13; ++n)
    expected << QStringLiteral("TEXT%1%2\\par").arg(n).arg(n < 10 ? " --" : " -");
  ASSERT_EQ(found.size(), 15) << found.join(" | ").toStdString();
  EXPECT_EQ(found.mid(0, 14), expected);
  EXPECT_FALSE(found[14].contains(QRegularExpression(R"(^TEXT\d)")))
      << "item 13 needs a further TEXT after it that is no item marker";

  // Each marker begins a paragraph, and each section has text of its own.
  for (int n = 0; n <= 13; ++n) {
    SCOPED_TRACE(n);
    const qsizetype at = rtf.indexOf(expected[n]);
    ASSERT_GT(at, 0);
    EXPECT_TRUE(rtf.left(at).trimmed().endsWith("\\par"));
    const qsizetype textAt = at + expected[n].size();
    const QString section = rtf.mid(textAt, rtf.indexOf("TEXT", textAt) - textAt);
    EXPECT_GT(section.count(QRegularExpression("[A-Za-z]{3,}")), 40) << "section too short";
    EXPECT_FALSE(section.contains(QRegularExpression(R"((?i)\btext\d)")));
  }
}

TEST(HilfeDatei, StandsBesideTheProgram) {
  const QByteArray installed = readFile(QStringLiteral(TRELVANO_PROGRAM_DIR "/hilfe_texte.rtf"));
  EXPECT_FALSE(installed.isEmpty());
  EXPECT_EQ(installed, readFile(kSource));
}
