/*
 * Tests the rich text box, which addresses its text by positions where every paragraph break
 * counts as the two characters CR LF. The tests cover selection properties that read and change
 * text and formats, find with whole-word and case options, loading and saving files with numbered
 * errors, and pasting and copying through mime data. Box exposes the protected clipboard hooks and
 * fixes the default font, and errorNumberOf turns a thrown RuntimeError into a plain number that
 * can be compared. Each test builds its own boxes, so no state carries over between tests.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>

#include "platform/richtextbox.h"
#include "platform/runtime_error.h"

using namespace platform;

// Readable failures, with CR and LF spelled out.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  QString t = s;
  t.replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n"));
  *os << '"' << t.toStdString() << '"';
}
// QByteArray(s) copies the argument, because replace changes the array it is called on and s is
// const.
[[maybe_unused]] static void PrintTo(const QByteArray& s, std::ostream* os) {
  *os << '"' << QByteArray(s).replace('\r', "\\r").replace('\n', "\\n").toStdString() << '"';
}

namespace {

// Opens the protected clipboard hooks to the tests.
class Box : public RichTextBox {
 public:
  // With Arial 10 as the default font, selFontName and selFontSize have known values, and the
  // written RTF holds \fs20, since RTF gives sizes in half points.
  Box() { document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10)); }
  using RichTextBox::createMimeDataFromSelection;
  using RichTextBox::insertFromMimeData;
};

// Returns the number of a RuntimeError thrown by f, or 0 if f returns normally; any other
// exception passes through.
int errorNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

// The start must be set first: setting the start clears the length, as the setSelStart(3) check
// below shows, so the reverse order would lose the length.
void select(RichTextBox& box, int start, int length) {
  box.setSelStart(start);
  box.setSelLength(length);
}

}  // namespace

TEST(RichTextBox, PositionsCountCrLf) {
  Box box;
  // The bare LF in "cd\n\r\n" becomes a CR LF, which gives four paragraphs of 12 characters: "ab"
  // at 0, "cd" at 4, an empty line, and "ef" at 10.
  box.setText(QStringLiteral("ab\r\ncd\n\r\nef"));
  EXPECT_EQ(box.text(), QStringLiteral("ab\r\ncd\r\n\r\nef"));
  EXPECT_EQ(box.document()->blockCount(), 4);

  select(box, 4, 2);
  EXPECT_EQ(box.selText(), QStringLiteral("cd"));
  EXPECT_EQ(box.selStart(), 4);
  EXPECT_EQ(box.selLength(), 2);
  select(box, 0, 4);
  EXPECT_EQ(box.selText(), QStringLiteral("ab\r\n"));
  select(box, 1, 2);  // ends between CR and LF: the break is selected whole
  EXPECT_EQ(box.selText(), QStringLiteral("b\r\n"));
  // Position 3 lies between CR and LF and moves on to 4, the start of the next line, and the
  // length becomes 0.
  box.setSelStart(3);
  EXPECT_EQ(box.selStart(), 4);
  EXPECT_EQ(box.selLength(), 0);
  // A start past the end is clamped to the text length, 12.
  box.setSelStart(1000);
  EXPECT_EQ(box.selStart(), 12);
  // A length past the end is cut down to the rest of the text from 6, which holds both breaks and
  // "ef".
  select(box, 6, 100000);
  EXPECT_EQ(box.selText(), QStringLiteral("\r\n\r\nef"));
  box.setSelText(QString());
  EXPECT_EQ(box.text(), QStringLiteral("ab\r\ncd"));

  // A negative start or length raises error 380 rather than being clamped.
  EXPECT_EQ(errorNumberOf([&] { box.setSelStart(-1); }), 380);
  EXPECT_EQ(errorNumberOf([&] { box.setSelLength(-1); }), 380);
}

// The notes printout takes the text apart line by line through the selection.
TEST(RichTextBox, LineByLineThroughTheSelection) {
  Box box;
  // \line is read as a break just like \par, so "Zeile ü" and "weiter" come out as separate lines;
  // \'fc is ü.
  box.setTextRTF("{\\rtf1\\ansi \\b Kopf\\b0\\par\\par Zeile \\'fc\\line weiter\\par}");
  // The last paragraph has no break of its own, so one is appended; without it indexOf would
  // return -1 and the last selection would be one character long.
  box.setText(box.text() + QStringLiteral("\r\n"));
  QStringList lines;
  // Each pass selects the first line together with its CR LF, keeps it without the break, and
  // deletes it, so the text shrinks until no line is left.
  while (box.text().size() > 1) {
    box.setSelStart(0);
    box.setSelLength(int(box.text().indexOf(QStringLiteral("\r\n"))) + 2);
    lines << box.selText().chopped(2);
    box.setSelText(QString());
    box.setSelStart(0);
  }
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Kopf"), QString(), QStringLiteral("Zeile \u00fc"),
                                QStringLiteral("weiter")}));
}

// Opening the notes tab appends a bold header line once and puts the caret below it.
TEST(RichTextBox, BoldHeaderInsertedAtTheCaret) {
  Box box;
  const QString header = QStringLiteral("Notizen zum CMD-Kurzbefund vom 03.02.2010 : \r\n");
  box.setSelStart(int(box.text().size()));
  // With nothing selected, bold is set on the insertion point, so the text inserted next is bold.
  box.setSelBold(true);
  box.setSelText(header + QStringLiteral("\r\n"));
  // Bold is switched off before "Befund" is inserted, so only the header is bold; the selBold
  // check below confirms this.
  box.setSelBold(false);
  box.setSelStart(int(box.text().size()));
  box.setSelText(QStringLiteral("Befund"));
  EXPECT_EQ(box.text(), header + QStringLiteral("\r\nBefund"));
  EXPECT_EQ(box.document()->begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
  select(box, int(box.text().size()) - 6, 6);
  EXPECT_FALSE(box.selBold());
  EXPECT_TRUE(box.textRTF().contains("\\b Notizen zum CMD-Kurzbefund vom 03.02.2010 : \\par"));

  // The box was empty, so the header starts at 0. It ends in CR LF, so the caret placed after it
  // lands at header.size() on the empty line that follows.
  const int p = int(box.text().indexOf(header));
  box.setSelStart(p + int(header.size()));
  EXPECT_EQ(box.selStart(), int(header.size()));
  EXPECT_EQ(box.selLength(), 0);
  EXPECT_EQ(box.text().mid(box.selStart()), QStringLiteral("\r\nBefund"));
}

// Searches "TEXT1 abc\r\nTEXT10 Text TEXTx", where "TEXT10" starts at 11 (5+1+3+2), "Text" at 18
// and "TEXTx" at 23.
TEST(RichTextBox, FindWholeWordAndCase) {
  Box box;
  box.setText(QStringLiteral("TEXT1 abc\r\nTEXT10 Text TEXTx"));
  using F = RichTextBox;
  struct Case {
    QString what;
    int start;
    RichTextBox::FindOptions options;
    int found;
  };
  // Each case gives the search text, the start position, the options and the expected hit. The
  // search ignores case unless FindMatchCase is set. FindWholeWord keeps "text1" from matching
  // inside "TEXT10", but without it the search from 1 finds 11. A miss, an empty search text or a
  // start past the end all give -1.
  const Case cases[] = {
      {QStringLiteral("TEXT1"), 0, F::FindWholeWord, 0},
      {QStringLiteral("text10"), 0, F::FindWholeWord, 11},
      {QStringLiteral("text1"), 1, F::FindWholeWord, -1},
      {QStringLiteral("text1"), 1, {}, 11},
      {QStringLiteral("Text"), 0, F::FindMatchCase, 18},
      {QStringLiteral("TEXT"), 12, F::FindMatchCase, 23},
      {QStringLiteral("text"), 12, {}, 18},
      {QStringLiteral("TEXTx"), 0, F::FindWholeWord | F::FindMatchCase, 23},
      {QStringLiteral("abc\r\n"), 0, {}, 6},
      {QStringLiteral("xyz"), 0, {}, -1},
      {QString(), 0, {}, -1},
      {QStringLiteral("abc"), 100, {}, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(box.find(c.what, c.start, c.options), c.found)
        << c.what.toStdString() << " " << c.start;
  // find reports where it matched but leaves the selection where it was.
  box.setSelStart(2);
  box.find(QStringLiteral("abc"));
  EXPECT_EQ(box.selStart(), 2);
}

TEST(RichTextBox, SelectionFormats) {
  Box box;
  box.setText(QStringLiteral("eins zwei\r\ndrei"));
  select(box, 5, 4);
  box.setSelBold(true);
  EXPECT_TRUE(box.selBold());
  // A selection that is only partly bold reports false.
  select(box, 0, 100000);
  EXPECT_FALSE(box.selBold());
  EXPECT_EQ(box.selFontName(), QStringLiteral("Arial"));
  EXPECT_EQ(box.selFontSize(), 10);
  box.setSelFontSize(11);
  EXPECT_EQ(box.selFontSize(), 11);
  // "eins zwei\r\n" is 11 characters, so 11..15 is "drei". It has size 11 too, which shows that
  // the size change covered the whole selection.
  select(box, 11, 4);
  EXPECT_EQ(box.selFontSize(), 11);
  // 11 pt is written as \fs22 in half points, and no \fs20 is left over from the default.
  EXPECT_TRUE(box.textRTF().contains("\\fs22"));
  EXPECT_FALSE(box.textRTF().contains("\\fs20"));
  // A font size of 0 raises error 380.
  EXPECT_EQ(errorNumberOf([&] { box.setSelFontSize(0); }), 380);
}

TEST(RichTextBox, LoadAndSaveFiles) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Muster1950030520100201.rtf"));
  Box box;
  // € and Ł lie outside Latin-1 and must still survive the save and the load.
  box.setText(QStringLiteral("M\u00fcller \u20ac\r\n\u0141"));
  box.saveFile(path);
  Box other;
  other.loadFile(path);
  EXPECT_EQ(other.text(), box.text());

  // A rewrite replaces the file, keeps its mode and leaves no temporary file behind.
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  box.setText(QStringLiteral("neu"));
  box.saveFile(path);
  other.loadFile(path);
  EXPECT_EQ(other.text(), QStringLiteral("neu"));
  // QDir::Hidden also lists dot files, so a temporary file left behind under a hidden name would
  // show up here.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("Muster1950030520100201.rtf")});
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // Errors carry their numbers and leave the box as it was.
  struct Case {
    QString path;
    int number;
  };
  // A missing file gives 53, a missing folder 76, and a folder opened as a file 75; each time the
  // text of other must stay "neu".
  const Case loads[] = {{dir.filePath(QStringLiteral("fehlt.rtf")), 53},
                        {dir.filePath(QStringLiteral("kein/ordner.rtf")), 76},
                        {dir.path(), 75}};
  for (const Case& c : loads) {
    EXPECT_EQ(errorNumberOf([&] { other.loadFile(c.path); }), c.number) << c.path.toStdString();
    EXPECT_EQ(other.text(), QStringLiteral("neu"));
  }
  EXPECT_EQ(errorNumberOf([&] { box.saveFile(dir.filePath(QStringLiteral("kein/x.rtf"))); }), 76);
  EXPECT_EQ(errorNumberOf([&] { box.saveFile(dir.path()); }), 75);
}

// Pasting keeps text, character formats and paragraphs, nothing else.
TEST(RichTextBox, PasteKeepsOnlyTextFormatsAndParagraphs) {
  Box box;
  QMimeData html;
  html.setHtml(QStringLiteral(
      "<p><b>Fett</b> <a href='http://x'>Link</a> <img src='data:image/png;base64,iVBORw0KGgo='>"
      "</p><table><tr><td>A</td><td><i>B</i></td></tr></table><ul><li>Eins</li></ul>"));
  box.insertFromMimeData(&html);
  // The table cells and the list item each become their own paragraph. The image leaves nothing
  // behind, which is why a blank follows "Link".
  EXPECT_EQ(box.text(), QStringLiteral("Fett Link \r\nA\r\nB\r\nEins"));
  const QTextDocument& doc = *box.document();
  // Child frames of the root frame would be tables, so none may remain after pasting.
  EXPECT_TRUE(doc.rootFrame()->childFrames().isEmpty());
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    EXPECT_EQ(b.textList(), nullptr);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      EXPECT_FALSE(it.fragment().charFormat().isAnchor());
      EXPECT_FALSE(it.fragment().charFormat().isImageFormat());
    }
  }
  EXPECT_EQ(doc.begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);

  // Copying from one box to another goes through RTF and keeps the formats.
  select(box, 0, 4);
  // createMimeDataFromSelection returns a new object, and the unique_ptr deletes it.
  std::unique_ptr<QMimeData> copied(box.createMimeDataFromSelection());
  EXPECT_TRUE(copied->hasFormat(QStringLiteral("text/rtf")));
  Box target;
  // The caret at 4 sits between the two blanks, so the pasted "Fett" ends up with a blank on each
  // side.
  target.setText(QStringLiteral("vor  nach"));
  target.setSelStart(4);
  target.insertFromMimeData(copied.get());
  EXPECT_EQ(target.text(), QStringLiteral("vor Fett nach"));
  select(target, 4, 4);
  EXPECT_TRUE(target.selBold());

  QMimeData plainText;
  // Bare LF in pasted plain text becomes CR LF, just as it does in setText.
  plainText.setText(QStringLiteral("x\r\ny\nz"));
  target.setText(QString());
  target.insertFromMimeData(&plainText);
  EXPECT_EQ(target.text(), QStringLiteral("x\r\ny\r\nz"));
}
