#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/richtextbox.h"
#include "platform/rtf_reader.h"
#include "platform/rtf_writer.h"

using namespace platform;

// Readable failures, with CR and LF spelled out.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  QString t = s;
  t.replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n"));
  *os << '"' << t.toStdString() << '"';
}
[[maybe_unused]] static void PrintTo(const QByteArray& s, std::ostream* os) {
  *os << '"' << QByteArray(s).replace('\r', "\\r").replace('\n', "\\n").toStdString() << '"';
}

namespace {

// The header for a document that uses only the default Arial. Fonts are numbered in order of first
// use, so with Times New Roman first, Arial becomes \f1.
const QByteArray kHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n";

void useArial10(QTextDocument& doc) { doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10)); }

// Sets only the weight, so the other properties come from the document default.
QTextCharFormat bold(bool on) {
  QTextCharFormat f;
  f.setFontWeight(on ? QFont::Bold : QFont::Normal);
  return f;
}

}  // namespace

TEST(RtfWriter, BoldHeadingThenBody) {
  QTextDocument doc;
  useArial10(doc);
  QTextCursor c(&doc);
  c.insertText(QStringLiteral("Notizen zum CMD-Kurzbefund vom 03.02.2010 :"), bold(true));
  c.insertBlock();
  c.insertText(QStringLiteral("Befund unauff\u00e4llig."), bold(false));
  // The first paragraph states font, size and bold. The second writes only \b0, since font and
  // size do not change; ä becomes \'e4.
  EXPECT_EQ(writeRtf(doc),
            kHead +
                "\\pard\\f0\\fs20\\b Notizen zum CMD-Kurzbefund vom 03.02.2010 :\\par\r\n"
                "\\pard\\b0 Befund unauff\\'e4llig.\\par\r\n"
                "}\r\n");
}

TEST(RtfWriter, EmptyDocumentIsOneEmptyParagraph) {
  QTextDocument doc;
  useArial10(doc);
  // Even an empty document is written as one empty paragraph.
  EXPECT_EQ(writeRtf(doc), kHead + "\\pard\\par\r\n}\r\n");
}

TEST(RtfWriter, CharacterEscapes) {
  struct Case {
    QString text;
    QByteArray body;
  };
  // The body follows \fs20; a blank ends that control word before plain text.
  const Case cases[] = {
      {QStringLiteral("M\u00fcller Wei\u00df \u00c4\u00d6\u00dc"),
       " M\\'fcller Wei\\'df \\'c4\\'d6\\'dc"},
      {QStringLiteral("250 \u20ac \u2013 \u201eja\u201c"), " 250 \\'80 \\'96 \\'84ja\\'93"},
      {QStringLiteral("\u0141\u00f3d\u017a"), "\\u321?\\'f3d\\u378?"},
      {QStringLiteral("{}\\"), "\\{\\}\\\\"},
      {QStringLiteral("a\tb\t\tc"), " a\\tab b\\tab\\tab c"},
      {QStringLiteral("a") + QChar(QChar::LineSeparator) + QStringLiteral("b"), " a\\line b"},
      {QString::fromUtf8("\xF0\x9F\x98\x80!"), "\\u-10179?\\u-8704?!"},
      {QStringLiteral("\u00a0x"), "\\'a0x"},
  };
  for (const Case& t : cases) {
    QTextDocument doc;
    useArial10(doc);
    QTextCursor(&doc).insertText(t.text);
    EXPECT_EQ(writeRtf(doc), kHead + "\\pard\\f0\\fs20" + t.body + "\\par\r\n}\r\n");
  }
}

TEST(RtfWriter, FormatsFontsColoursAndParagraphs) {
  QTextDocument doc;
  useArial10(doc);
  QTextCursor c(&doc);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  c.setBlockFormat(centred);
  QTextCharFormat f;
  f.setFontFamilies({QStringLiteral("Times New Roman")});
  f.setFontPointSize(14);
  f.setFontItalic(true);
  f.setFontUnderline(true);
  c.insertText(QStringLiteral("Titel"), f);
  QTextBlockFormat indented;
  indented.setLeftMargin(48);   // 720 twips
  indented.setTextIndent(-24);  // -360 twips
  c.insertBlock(indented);
  QTextCharFormat red;
  red.setForeground(QColor(255, 0, 0));
  red.setFontStrikeOut(true);
  c.insertText(QStringLiteral("rot"), red);
  c.insertText(QStringLiteral(" normal"), QTextCharFormat());
  // \pard resets only paragraph properties, so the second paragraph has to switch italic and
  // underline off itself. 48 and -24 become \li720 and \fi-360, and 14 pt becomes \fs28. Red is
  // \cf1 because entry 0 of the colour table is empty. The blank that ends \cf0 comes before the
  // run's own leading blank, which is why two blanks follow it.
  EXPECT_EQ(
      writeRtf(doc),
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n"
      "{\\fonttbl{\\f0\\fnil\\fcharset0 Times New Roman;}{\\f1\\fnil\\fcharset0 Arial;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
      "\\pard\\qc\\f0\\fs28\\i\\ul Titel\\par\r\n"
      "\\pard\\li720\\fi-360\\f1\\fs20\\i0\\ulnone\\strike\\cf1 rot\\strike0\\cf0  normal\\par\r\n"
      "}\r\n");
}

// EXPECT rather than ASSERT, because ASSERT only works in functions that return void; if the open
// fails, the empty read result makes the callers fail instead.
QByteArray fixture(const char* name) {
  QFile f(QStringLiteral(TRELVANO_SHARED_FIXTURES "/rtf/") + QLatin1String(name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  return f.readAll();
}

// Save, load, save: the same bytes and the same paragraphs, also after many write-backs.
TEST(RtfRoundTrip, WriteReadWriteIsStable) {
  const QByteArray sources[] = {
      fixture("libreoffice-notes.rtf"),
      // Its font table leaves a font without a usable name.
      fixture("empty-font-name.rtf"),
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 a\\par\\par\\par}",  // trailing empty paragraphs
      "{\\rtf1\\ansi x}",                                             // no \\par at all
      "{\\rtf1\\ansi\\par}",                                          // one empty paragraph
      "{\\rtf1\\ansi}",
  };
  // With the notes box's Arial and with the application's default font, as the fuzz target.
  for (const bool arial : {true, false}) {
    for (const QByteArray& src : sources) {
      SCOPED_TRACE(testing::Message() << (arial ? "Arial 10: " : "default font: ")
                                      << src.left(40).constData());
      QTextDocument doc;
      if (arial) useArial10(doc);
      readRtf(src, &doc);
      // The paragraph count after the first read is the reference that every later round must
      // keep.
      const int paragraphs = doc.blockCount();
      const QByteArray first = writeRtf(doc);
      for (int round = 0; round < 5; ++round) {
        QTextDocument again;
        if (arial) useArial10(again);
        readRtf(first, &again);
        EXPECT_EQ(again.blockCount(), paragraphs);
        // The comparison is made as std::string, so a failure shows both outputs. ASSERT stops at
        // the first round that differs, which keeps the output short.
        ASSERT_EQ(writeRtf(again).toStdString(), first.toStdString());
      }
    }
  }
}

TEST(RtfRoundTrip, TextAndFormatsSurvive) {
  QTextDocument doc;
  useArial10(doc);
  QTextCursor c(&doc);
  c.insertText(QStringLiteral("Kopf"), bold(true));
  c.insertBlock();
  c.insertBlock();
  c.insertText(QStringLiteral("\u20ac \u0141 {x}\\ \t") + QString::fromUtf8("\xF0\x9F\x98\x80"),
               bold(false));
  c.insertBlock();
  QTextDocument back;
  useArial10(back);
  readRtf(writeRtf(doc), &back);
  // toRawText keeps the paragraph separators, so the empty second paragraph and the empty last one
  // both have to survive the round trip.
  EXPECT_EQ(back.toRawText(), doc.toRawText());
  EXPECT_EQ(back.blockCount(), 4);
  EXPECT_EQ(back.begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

// Debian's unrtf reads what we write. Its text mode shows \uN as "?", and turns tabs and
// Windows-1252's 0x80..0x9F into its own forms, so the sample keeps to Latin-1 and "Ł".
TEST(RtfInterop, UnrtfReadsOurText) {
  const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
  // The test is skipped, not failed, on systems without unrtf.
  if (unrtf.isEmpty()) GTEST_SKIP() << "unrtf is not installed (Debian package unrtf)";
  RichTextBox box;
  box.document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
  box.setText(
      QStringLiteral("Notizen zum CMD-Kurzbefund vom 03.02.2010 :\r\n\r\n"
                     "Patientin klagt \u00fcber Knacken; Wei\u00df {rechts} \\ links.\r\n"
                     "\u0141\u00f3d\u017a\r\nEnde"));
  box.setSelStart(0);
  // 43 is the length of the header line, so only it becomes bold.
  box.setSelLength(43);
  box.setSelBold(true);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("notiz.rtf"));
  box.saveFile(path);

  QProcess p;
  p.start(unrtf, {QStringLiteral("--text"), path});
  // The process gets up to 10 seconds to finish.
  ASSERT_TRUE(p.waitForFinished(10000));
  const QByteArray out = p.readAllStandardOutput();
  // unrtf writes a header that ends with this dashed line, and only the text after it is compared.
  const QByteArray marker = "-----------------\n";
  const qsizetype at = out.indexOf(marker);
  ASSERT_GE(at, 0) << out.constData();

  QString expected = box.text();
  expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (QChar& ch : expected)
    if (ch.unicode() > 0xFF) ch = u'?';
  EXPECT_EQ(out.mid(at + marker.size()), expected.toLatin1() + "\n");
}
