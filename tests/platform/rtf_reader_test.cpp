#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "platform/richtextbox.h"
#include "platform/rtf_reader.h"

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

// The plain text as the program sees it: paragraphs and line breaks as CR LF.
QString plain(const QByteArray& rtf) {
  // The box turns paragraph and line breaks into CR LF, which plain hands back as text.
  RichTextBox box;
  box.setTextRTF(rtf);
  return box.text();
}

// The fragment follows "\f0 ", whose blank ends that control word, and the closing brace ends the
// group that the header opened.
QString body(const char* rtfBody) {
  return plain(QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 "
                          "Arial;}}\\f0 ") +
               rtfBody + "}");
}

// The format of the first character of paragraph n that has the given text.
QTextCharFormat formatOf(const QTextDocument& doc, int paragraph, const QString& text) {
  // A paragraph number out of range gives an invalid block with no fragments, so the lookup falls
  // through to the failure.
  const QTextBlock b = doc.findBlockByNumber(paragraph);
  for (auto it = b.begin(); !it.atEnd(); ++it)
    if (it.fragment().text().contains(text)) return it.fragment().charFormat();
  // ADD_FAILURE is not fatal: the test goes on, and the empty format it gets back makes the checks
  // that follow fail too.
  ADD_FAILURE() << "no fragment " << text.toStdString() << " in paragraph " << paragraph;
  return {};
}

}  // namespace

TEST(RtfReader, TextEscapesAndParagraphs) {
  struct Case {
    const char* rtf;
    QString text;
  };
  const Case cases[] = {
      {"a\\par b\\par", QStringLiteral("a\r\nb")},
      {"a\\par\\par}", QStringLiteral("a\r\n")},
      {"a\\par\r\n\\par b", QStringLiteral("a\r\n\r\nb")},
      {"a\\line b\\tab c", QStringLiteral("a\r\nb\tc")},
      {"\\par", QString()},
      {"a\\par\\sect\\page b\\par\\sect", QStringLiteral("a\r\nb")},
      {"\\{x\\} \\\\ \\~\\emdash\\endash\\bullet\\ldblquote\\rdblquote\\lquote\\rquote",
       QStringLiteral("{x} \\ \u00a0\u2014\u2013\u2022\u201c\u201d\u2018\u2019")},
      {"M\\'fcller Wei\\'DF \\'80", QStringLiteral("M\u00fcller Wei\u00df \u20ac")},
      {"\\uc1\\u321?\\'f3d\\u378\\'3f", QStringLiteral("\u0141\u00f3d\u017a")},
      {"\\uc0\\u8364 x", QStringLiteral("\u20acx")},
      {"\\uc2\\u8364\\'80\\'80x", QStringLiteral("\u20acx")},
      {"{\\uc3\\u8364 a}b", QStringLiteral("\u20acb")},  // a group end stops the skipping
      {"\\u-10179?\\u-8704?", QString::fromUtf8("\xF0\x9F\x98\x80")},
      {"vor{\\*\\unbekannt x}{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}{\\header H}nach",
       QStringLiteral("vornach")},
      {"{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt Link}}", QStringLiteral("Link")},
      {"sicht{\\v verborgen}bar", QStringLiteral("sichtbar")},
      {"a{\\pict\\bin6 }{\\}\\}}b", QStringLiteral("ab")},
      {"x\\u0?\\'07\\u65532?\\u13?y", QStringLiteral("xy")},  // no controls or object marks
      {"raw \xfc", QStringLiteral("raw \u00fc")},
  };
  for (const Case& c : cases) EXPECT_EQ(body(c.rtf), c.text) << c.rtf;
}

TEST(RtfReader, CodePagesFromAnsicpgAndCharset) {
  // \ansicpg1250 switches the code page for \'xx, so \'a3 reads as Ł here and not £.
  EXPECT_EQ(plain("{\\rtf1\\ansi\\ansicpg1250 \\'a3\\'f3d\\'9f}"),
            QStringLiteral("\u0141\u00f3d\u017a"));
  // \fcharset in the font table picks the code page for each font, so the same byte \'a3 gives £
  // under \f0 and Ł under \f1, and \f2 reads bytes as Cyrillic.
  EXPECT_EQ(
      plain("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset238 "
            "Arial CE;}{\\f2\\fcharset204 Arial Cyr;}}\\f0\\'a3 \\f1\\'a3 \\f2\\'cf\\'f0\\'e8}"),
      QStringLiteral("\u00a3 \u0141 \u041f\u0440\u0438"));
  // Not RTF: Windows-1252 text.
  EXPECT_EQ(plain("Zeile 1\r\nZeile 2 \xfc\rZeile 3\n"),
            QStringLiteral("Zeile 1\r\nZeile 2 \u00fc\r\nZeile 3\r\n"));
}

TEST(RtfReader, CharacterAndParagraphFormats) {
  QTextDocument doc;
  // \fs28 is 14 pt because sizes come in half points. The italic group inherits bold. \cf2 picks
  // red because the colour table starts with an empty entry. \plain goes back to the \deff0 font
  // at 12 pt.
  readRtf(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\froman Times New Roman;}}"
      "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"
      "\\pard\\qc\\f1\\fs28\\b fett{\\i kursiv}\\b0\\ul unter\\ulnone\\strike durch\\strike0"
      "\\cf2 rot\\cf0\\par"
      "\\pard\\li720\\ri360\\fi-360\\qr\\plain normal\\par}",
      &doc);
  ASSERT_EQ(doc.blockCount(), 2);
  const QTextCharFormat fett = formatOf(doc, 0, QStringLiteral("fett"));
  EXPECT_EQ(fett.fontFamilies().toStringList(), QStringList{QStringLiteral("Times New Roman")});
  EXPECT_EQ(fett.fontPointSize(), 14);
  EXPECT_EQ(fett.fontWeight(), QFont::Bold);
  EXPECT_FALSE(fett.fontItalic());
  EXPECT_TRUE(formatOf(doc, 0, QStringLiteral("kursiv")).fontItalic());
  EXPECT_TRUE(formatOf(doc, 0, QStringLiteral("kursiv")).fontWeight() == QFont::Bold);
  EXPECT_TRUE(formatOf(doc, 0, QStringLiteral("unter")).fontUnderline());
  EXPECT_EQ(formatOf(doc, 0, QStringLiteral("unter")).fontWeight(), QFont::Normal);
  EXPECT_TRUE(formatOf(doc, 0, QStringLiteral("durch")).fontStrikeOut());
  EXPECT_EQ(formatOf(doc, 0, QStringLiteral("rot")).foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

  const QTextCharFormat normal = formatOf(doc, 1, QStringLiteral("normal"));
  EXPECT_EQ(normal.fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
  EXPECT_EQ(normal.fontPointSize(), 12);
  const QTextBlockFormat p2 = doc.begin().next().blockFormat();
  EXPECT_EQ(p2.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  // Indents are converted at 15 twips to one unit: \li720 gives 48, \ri360 gives 24, and \fi-360
  // gives -24.
  EXPECT_DOUBLE_EQ(p2.leftMargin(), 48);
  EXPECT_DOUBLE_EQ(p2.rightMargin(), 24);
  EXPECT_DOUBLE_EQ(p2.textIndent(), -24);
}

// As a Windows rich-edit control (and WordPad) writes notes: bullets as {\pntext}, a
// picture, an embedded object and a \uc1 character outside the code page.
TEST(RtfReader, RichEditStyleNotes) {
  const QByteArray rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
      "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
      "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\lang1031\\b\\f0\\fs20 "
      "Notizen zum CMD-Kurzbefund vom 03.02.2010 :\\b0\\par\r\n"
      "\\par\r\n"
      "Patientin klagt \\'fcber Schmerzen, Heimatort \\u321?\\'f3d\\u378?.\\par\r\n"
      "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}"
      "\\fi-720\\li720 Punkt eins\\par\r\n"
      "{\\pntext\\f1\\'b7\\tab}Punkt zwei\\par\r\n"
      "\\pard Bild: {\\pict\\wmetafile8\\picw2540\\pich2540\\picwgoal1440\\pichgoal1440 "
      "010009000003cf0000000000\r\n7b7d5c00000000}"
      "{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw100\\objh100{\\*\\objdata 0105000002}"
      "{\\result{\\pict\\dibitmap0 28000000}}} Ende\\par\r\n"
      "}\r\n";
  RichTextBox box;
  // The \pntext text is kept, and the Symbol byte \'b7 becomes U+2022 followed by a tab. \*\pn,
  // the picture and the object are dropped, which leaves "Bild:" and "Ende" with two blanks
  // between them. \fs20 gives 10 pt, and \li720 gives a left margin of 48.
  box.setTextRTF(rtf);
  EXPECT_EQ(box.text(),
            QStringLiteral("Notizen zum CMD-Kurzbefund vom 03.02.2010 :\r\n"
                           "\r\n"
                           "Patientin klagt \u00fcber Schmerzen, Heimatort \u0141\u00f3d\u017a.\r\n"
                           "\u2022\tPunkt eins\r\n"
                           "\u2022\tPunkt zwei\r\n"
                           "Bild:  Ende"));
  EXPECT_EQ(formatOf(*box.document(), 0, QStringLiteral("Notizen")).fontWeight(), QFont::Bold);
  EXPECT_EQ(formatOf(*box.document(), 2, QStringLiteral("Patientin")).fontWeight(), QFont::Normal);
  EXPECT_EQ(formatOf(*box.document(), 2, QStringLiteral("Patientin")).fontPointSize(), 10);
  EXPECT_DOUBLE_EQ(box.document()->findBlockByNumber(3).blockFormat().leftMargin(), 48);
}

TEST(RtfReader, LibreOfficeNotes) {
  // TRELVANO_SHARED_FIXTURES names the folder that holds the fixture files. The .txt file is
  // LibreOffice's text export of the same notes.
  QFile f(QStringLiteral(TRELVANO_SHARED_FIXTURES "/rtf/libreoffice-notes.rtf"));
  QFile txt(QStringLiteral(TRELVANO_SHARED_FIXTURES "/rtf/libreoffice-notes.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
  RichTextBox box;
  box.setTextRTF(f.readAll());
  const QStringList lines = box.text().split(QStringLiteral("\r\n"));
  const QStringList expected = {
      QStringLiteral("Notizen zum CMD-Kurzbefund vom 03.02.2010 :"),
      QStringLiteral("Patientin klagt \u00fcber Knacken im rechten Kiefergelenk beim \u00d6ffnen; "
                     "Schmerz bei Palpation des M. masseter links."),
      QStringLiteral("Empfehlung: Aufbissschiene, Kontrolle in 4 Wochen. Kosten ca. 250 \u20ac "
                     "\u2013 R\u00fccksprache mit Frau Wei\u00df."),
      QStringLiteral("Zentriert und unterstrichen"),
      QStringLiteral("\u2022\tPunkt eins"),
      QStringLiteral("\u2022\tPunkt zwei mit Sonderzeichen {geschweift} und \\R\u00fcckstrich"),
      QStringLiteral("\u0141\u00f3d\u017a \u2013 ein Zeichen au\u00dferhalb von Windows-1252."),
  };
  EXPECT_EQ(lines, expected);

  // LibreOffice's own text export has the same words on each line.
  const QStringList exported = QString::fromUtf8(txt.readAll()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_EQ(exported.size(), lines.size());
  const QRegularExpression space(QStringLiteral("\\s+"));
  // Splitting on runs of whitespace compares words only, so blanks and tabs may differ between the
  // two texts.
  for (int i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].split(space, Qt::SkipEmptyParts),
              exported[i].split(space, Qt::SkipEmptyParts))
        << i;

  const QTextDocument& doc = *box.document();
  EXPECT_EQ(formatOf(doc, 0, QStringLiteral("Notizen")).fontWeight(), QFont::Bold);
  EXPECT_TRUE(formatOf(doc, 2, QStringLiteral("Empfehlung:")).fontItalic());
  EXPECT_FALSE(formatOf(doc, 2, QStringLiteral("Aufbissschiene")).fontItalic());
  EXPECT_TRUE(formatOf(doc, 3, QStringLiteral("Zentriert")).fontUnderline());
  EXPECT_EQ(doc.findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
  EXPECT_EQ(formatOf(doc, 1, QStringLiteral("Patientin")).fontFamilies().toStringList(),
            QStringList{QStringLiteral("DejaVu Serif")});
}

// Files on a shared folder may hold anything: deep nesting, unbalanced groups, huge numbers.
TEST(RtfReader, HostileInputIsReadSafely) {
  // The 100000 braces go past kRtfMaxGroupDepth, so the "x" nested below the limit is dropped. The
  // braces still balance, so "a" and "b" outside are kept.
  const QByteArray deep =
      QByteArray("{\\rtf1 a") + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "b}";
  EXPECT_EQ(plain(deep), QStringLiteral("ab"));
  QByteArray nested("{\\rtf1 a");
  // Opening kRtfMaxGroupDepth - 2 groups inside the outer one stays within the limit, so "y" is
  // kept.
  for (int i = 0; i < kRtfMaxGroupDepth - 2; ++i) nested += "{";
  nested += "y" + QByteArray(kRtfMaxGroupDepth - 2, '}') + "b}";
  EXPECT_EQ(plain(nested), QStringLiteral("ayb"));  // up to the limit text is kept

  // Groups left open at the end of input still give their text.
  EXPECT_EQ(plain("{\\rtf1 a{\\b b"), QStringLiteral("ab"));
  // Text after the outermost group has closed ("c") is not read.
  EXPECT_EQ(plain("{\\rtf1 a}}}c"), QStringLiteral("a"));
  // A \bin count larger than the rest of the input consumes everything after it.
  EXPECT_EQ(plain("{\\rtf1 a\\bin99999999999999 xyz}"), QStringLiteral("a"));
  // Numbers too large for their parameter are ignored without harm, and a \' at the very end with
  // no hex digits adds nothing.
  EXPECT_EQ(
      plain("{\\rtf1 \\fs99999999999999999999 \\u99999999999 \\uc99999999 \\li-99999999 a\\'"),
      QStringLiteral("a"));
  // A control word 100000 letters long is dropped, and reading goes on with "z".
  EXPECT_EQ(plain("{\\rtf1 \\" + QByteArray(100000, 'x') + " z}"), QStringLiteral("z"));
  // The length 12 is given explicitly because the const char* constructor would stop at the NUL;
  // NUL and 0x01 do not reach the text.
  EXPECT_EQ(plain(QByteArray("{\\rtf1 a\0b\x01}", 12)), QStringLiteral("ab"));
  // Empty input gives empty text.
  EXPECT_EQ(plain(""), QString());
}
