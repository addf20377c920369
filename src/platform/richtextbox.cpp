/*
 * Wraps QTextEdit so its content can be loaded and saved as RTF through readRtf and writeRtf, or
 * set and read as plain text with CR LF breaks. Find and the selection accessors rebuild a
 * PlainView of the document on every call and use it to map between plain-text offsets and Qt
 * document positions, so no mapping is cached and edits never leave it stale. Pasted and dropped
 * data is first parsed into a scratch document and then flattened into the box, keeping only
 * character formats and paragraph layout. Copying adds an RTF rendering of the selection to the
 * formats QTextEdit already provides.
 */
#include "platform/richtextbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextTable>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/fileops.h"
#include "platform/rtf_reader.h"
#include "platform/rtf_writer.h"
#include "platform/runtime_error.h"

namespace platform {
namespace {

// Checked in this order when pasting, so the first RTF type present wins over the later ones and
// over HTML.
const char* const kRtfMimeTypes[] = {"text/rtf", "text/richtext", "application/rtf"};

// The setters call this for a negative or non-positive argument; the header lists 380 as the
// invalid property value error.
[[noreturn]] void invalidValue() {
  throw RuntimeError(380);
}

// The box's plain text with the document position of every character: a paragraph end or
// line break is CR LF, its CR at the break, its LF after it.
struct PlainView {
  QString text;
  std::vector<int> docPos;  // one per character, then the end

  // Out-of-range offsets are clamped, so -5 maps like 0 and anything past the text maps to the
  // final entry, the document end; for "ab" CR LF "c", docPos is [0,1,2,3,3,4], so offset 3,
  // between CR and LF, maps to 3, the start of the second paragraph.
  int toDocument(int t) const { return docPos[std::clamp<qsizetype>(t, 0, text.size())]; }
  // Picks the last character whose document position is at most d; in the example above, toText(3)
  // finds index 4, the "c", because the LF and the "c" share position 3.
  int toText(int d) const {
    const auto it = std::upper_bound(docPos.begin(), docPos.end(), d);
    return std::max(0, int(it - docPos.begin()) - 1);
  }
};

// Emits the CR LF for a paragraph only when the next block starts, so the text never ends with a
// break. Object replacement and the two marker characters get no entry, so text offsets skip them
// while document positions do not.
PlainView plainView(const QTextDocument& doc) {
  PlainView v;
  // Stays -1 until the first block is done, so no break is written before it.
  int breakPos = -1;
  int end = 0;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (breakPos >= 0) {
      v.text += QLatin1String("\r\n");
      v.docPos.push_back(breakPos);
      v.docPos.push_back(breakPos + 1);
    }
    const QString raw = b.text();
    const int pos = b.position();
    for (int i = 0; i < raw.size(); ++i) {
      const QChar c = raw.at(i);
      // A line break inside a block also becomes CR LF, mapped to its own position and the one
      // after it.
      if (c == QChar::LineSeparator) {
        v.text += QLatin1String("\r\n");
        v.docPos.push_back(pos + i);
        v.docPos.push_back(pos + i + 1);
      } else if (c != QChar::ObjectReplacementCharacter && c.unicode() != 0xFDD0 &&
                 c.unicode() != 0xFDD1) {
        v.text += c;
        v.docPos.push_back(pos + i);
      }
    }
    // The paragraph separator of this block sits right after its text, which is where the CR of
    // the next break is mapped.
    breakPos = end = pos + int(raw.size());
  }
  v.docPos.push_back(end);
  return v;
}

// CR LF, LF and CR all end a paragraph; other control characters except tab are dropped.
QString normalizedPlain(const QString& text) {
  QString s;
  s.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == u'\r') {
      // A CR directly followed by LF is taken as one pair, so "a\r\nb" gives one break but
      // "a\r\rb" gives two.
      if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
      s += u'\n';
    } else if (c == u'\n' || c == u'\t' || c.unicode() >= 0x20) {
      s += c;
    }
  }
  return s;
}

// The letters, digits and underscore test that whole-word find applies on both sides of a match.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Reduces a pasted format to its first font family, size, bold or normal weight, italic,
// underline, strike-out and a solid text colour; every other property is dropped.
QTextCharFormat keptCharFormat(const QTextCharFormat& f) {
  QTextCharFormat k;
  const QStringList families = f.fontFamilies().toStringList();
  if (!families.isEmpty() && !families.first().isEmpty())
    k.setFontFamilies(QStringList{families.first()});
  // A pixel size becomes points at 0.75 points per pixel, so 16 px becomes 12 pt.
  if (f.fontPointSize() > 0)
    k.setFontPointSize(f.fontPointSize());
  else if (f.hasProperty(QTextFormat::FontPixelSize) &&
           f.intProperty(QTextFormat::FontPixelSize) > 0)
    k.setFontPointSize(f.intProperty(QTextFormat::FontPixelSize) * 0.75);
  // Weights from DemiBold up become bold and all others normal, so a weight of 500 becomes normal.
  if (f.hasProperty(QTextFormat::FontWeight))
    k.setFontWeight(f.fontWeight() >= QFont::DemiBold ? QFont::Bold : QFont::Normal);
  if (f.fontItalic()) k.setFontItalic(true);
  if (f.fontUnderline()) k.setFontUnderline(true);
  if (f.fontStrikeOut()) k.setFontStrikeOut(true);
  if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
    k.setForeground(f.foreground().color());
  return k;
}

// Keeps horizontal alignment and margins. The indent level is folded into the left margin at
// indentWidth per level, so indent 2 with width 40 adds 80.
QTextBlockFormat keptBlockFormat(const QTextBlockFormat& f, const QTextDocument& doc) {
  QTextBlockFormat k;
  k.setAlignment(f.alignment() & Qt::AlignHorizontal_Mask);
  k.setLeftMargin(f.leftMargin() + f.indent() * doc.indentWidth());
  k.setRightMargin(f.rightMargin());
  k.setTextIndent(f.textIndent());
  return k;
}

// Inserts the text of src with only character formats and paragraphs.
void insertFlattened(QTextCursor& cursor, const QTextDocument& src) {
  // One edit block makes the whole paste a single undo step.
  cursor.beginEditBlock();
  bool first = true;
  for (QTextBlock b = src.begin(); b.isValid(); b = b.next()) {
    // Qt puts an empty paragraph behind every table; it is not the user's.
    if (b.length() == 1 && b.previous().isValid() && QTextCursor(b.previous()).currentTable() &&
        !QTextCursor(b).currentTable())
      continue;
    // The first source paragraph merges into the paragraph at the cursor; each later one starts a
    // new block carrying its kept format.
    if (!first) cursor.insertBlock(keptBlockFormat(b.blockFormat(), src));
    first = false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      QString text;
      // Drops control characters other than tab, plus object and marker characters, so pictures
      // vanish and table cells keep only their text.
      for (QChar c : frag.text())
        if (c != QChar::ObjectReplacementCharacter && c.unicode() != 0xFDD0 &&
            c.unicode() != 0xFDD1 && (c.unicode() >= 0x20 || c == u'\t'))
          text += c;
      if (!text.isEmpty()) cursor.insertText(text, keptCharFormat(frag.charFormat()));
    }
  }
  cursor.endEditBlock();
}

// Uses POSIX calls so that errno can be turned into RuntimeError; the descriptor is closed on
// every path before throwing.
QByteArray readWholeFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throwErrno(path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // If fstat fails, st stays zeroed, so S_ISDIR is false and errno is reported; an opened
    // directory reports EISDIR.
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    throw RuntimeError::fromErrno(err, path);
  }
  QByteArray data;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      // A read interrupted by a signal is retried instead of failing.
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw RuntimeError::fromErrno(err, path);
    }
    data.append(buf, n);
  }
  ::close(fd);
  return data;
}

}  // namespace

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) {}

void RichTextBox::loadFile(const QString& path) { setTextRTF(readWholeFile(path)); }

void RichTextBox::saveFile(const QString& path) const { writeFileReplacing(path, textRTF()); }

QByteArray RichTextBox::textRTF() const { return writeRtf(*document()); }

void RichTextBox::setTextRTF(const QByteArray& rtf) {
  // Undo is off during the rebuild, keeping the load out of the undo history; readRtf clears the
  // document itself.
  document()->setUndoRedoEnabled(false);
  readRtf(rtf, document());
  document()->setUndoRedoEnabled(true);
  // A new cursor on the document sits at position 0, which moves the caret to the start.
  setTextCursor(QTextCursor(document()));
}

QString RichTextBox::text() const { return plainView(*document()).text; }

void RichTextBox::setText(const QString& text) {
  document()->setUndoRedoEnabled(false);
  document()->clear();
  // The empty format makes the text use the document defaults, not whatever format the cursor last
  // held.
  QTextCursor(document()).insertText(normalizedPlain(text), QTextCharFormat());
  document()->setUndoRedoEnabled(true);
  setTextCursor(QTextCursor(document()));
}

// Searches the PlainView text, so results are offsets usable with setSelStart. A start past the
// text returns -1, while a negative start searches from 0.
int RichTextBox::find(const QString& what, int start, FindOptions options) const {
  const QString text = plainView(*document()).text;
  if (what.isEmpty() || start > text.size()) return -1;
  const Qt::CaseSensitivity cs =
      options.testFlag(FindMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // A rejected whole-word match resumes one character later, so searching "ab" in "ab_ ab" skips 0
  // (followed by "_") and returns 4.
  for (qsizetype i = text.indexOf(what, std::max(0, start), cs); i >= 0;
       i = text.indexOf(what, i + 1, cs)) {
    if (!options.testFlag(FindWholeWord)) return int(i);
    const qsizetype after = i + what.size();
    if ((i == 0 || !isWordChar(text.at(i - 1))) &&
        (after >= text.size() || !isWordChar(text.at(after))))
      return int(i);
  }
  return -1;
}

int RichTextBox::toDocument(int textPosition) const {
  return plainView(*document()).toDocument(textPosition);
}

int RichTextBox::selStart() const {
  return plainView(*document()).toText(textCursor().selectionStart());
}

void RichTextBox::setSelStart(int start) {
  if (start < 0) invalidValue();
  QTextCursor c = textCursor();
  c.setPosition(toDocument(start));
  setTextCursor(c);
}

int RichTextBox::selLength() const {
  const PlainView v = plainView(*document());
  const QTextCursor c = textCursor();
  // Both ends are mapped through the view, so a selection spanning a paragraph break counts it as
  // two characters.
  return v.toText(c.selectionEnd()) - v.toText(c.selectionStart());
}

void RichTextBox::setSelLength(int length) {
  if (length < 0) invalidValue();
  const PlainView v = plainView(*document());
  QTextCursor c = textCursor();
  const int start = v.toText(c.selectionStart());
  c.setPosition(v.toDocument(start));
  c.setPosition(v.toDocument(start + length), QTextCursor::KeepAnchor);
  setTextCursor(c);
}

QString RichTextBox::selText() const {
  const PlainView v = plainView(*document());
  const QTextCursor c = textCursor();
  const int start = v.toText(c.selectionStart());
  return v.text.mid(start, v.toText(c.selectionEnd()) - start);
}

// insertText replaces any selection. The LF characters of the normalized text become new
// paragraphs.
void RichTextBox::setSelText(const QString& text) {
  QTextCursor c = textCursor();
  c.insertText(normalizedPlain(text));
  setTextCursor(c);
}

// Scans fragments from the block of the selection start, moving on to later blocks inside the
// selection if that block holds none past it, before falling back to the caret format.
QTextCharFormat RichTextBox::selectionStartFormat() const {
  const QTextCursor c = textCursor();
  if (!c.hasSelection()) return currentCharFormat();
  const int s = c.selectionStart();
  for (QTextBlock b = document()->findBlock(s); b.isValid() && b.position() < c.selectionEnd();
       b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      // A fragment covers position up to position + length, exclusive, so the first whose end lies
      // past s holds the character at s.
      if (f.position() + f.length() > s) return f.charFormat();
    }
  }
  return currentCharFormat();
}

// Without a selection the caret's format decides. Otherwise every fragment overlapping the
// selection must be DemiBold or heavier, so one normal-weight character makes the result false.
bool RichTextBox::selBold() const {
  const QTextCursor c = textCursor();
  if (!c.hasSelection()) return currentCharFormat().fontWeight() >= QFont::DemiBold;
  const int s = c.selectionStart();
  const int e = c.selectionEnd();
  for (QTextBlock b = document()->findBlock(s); b.isValid() && b.position() < e; b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      // Fragments ending at or before s, or starting at or after e, lie outside the selection.
      if (f.position() + f.length() <= s || f.position() >= e) continue;
      if (f.charFormat().fontWeight() < QFont::DemiBold) return false;
    }
  }
  return true;
}

// mergeCurrentCharFormat changes only the weight, on the selection or, without one, on the caret
// format used for typing.
void RichTextBox::setSelBold(bool bold) {
  QTextCharFormat f;
  f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  mergeCurrentCharFormat(f);
}

// Without an explicit size, the document default is used; a pixel-sized default is converted at
// 0.75 points per pixel.
double RichTextBox::selFontSize() const {
  const QTextCharFormat f = selectionStartFormat();
  if (f.fontPointSize() > 0) return f.fontPointSize();
  const QFont d = document()->defaultFont();
  return d.pointSizeF() > 0 ? d.pointSizeF() : d.pixelSize() * 0.75;
}

void RichTextBox::setSelFontSize(double points) {
  // The negated test also rejects NaN.
  if (!(points > 0)) invalidValue();
  QTextCharFormat f;
  f.setFontPointSize(points);
  mergeCurrentCharFormat(f);
}

QString RichTextBox::selFontName() const {
  const QStringList families = selectionStartFormat().fontFamilies().toStringList();
  if (!families.isEmpty() && !families.first().isEmpty()) return families.first();
  return document()->defaultFont().family();
}

// Accepts any of the RTF types, HTML or text; insertFromMimeData decides which one is used.
bool RichTextBox::canInsertFromMimeData(const QMimeData* source) const {
  for (const char* type : kRtfMimeTypes)
    if (source->hasFormat(QLatin1String(type))) return true;
  return source->hasHtml() || source->hasText();
}

void RichTextBox::insertFromMimeData(const QMimeData* source) {
  // A read-only box ignores pastes and drops here too.
  if (isReadOnly()) return;
  QTextDocument src;
  src.setDefaultFont(document()->defaultFont());
  bool rich = false;
  for (const char* type : kRtfMimeTypes) {
    if (source->hasFormat(QLatin1String(type))) {
      readRtf(source->data(QLatin1String(type)), &src);
      rich = true;
      break;
    }
  }
  // HTML is used only when no RTF type was present.
  if (!rich && source->hasHtml()) {
    src.setHtml(source->html());
    rich = true;
  }
  // Plain text goes through normalizedPlain, so CR LF line ends become single paragraph breaks.
  QTextCursor c = textCursor();
  if (rich)
    insertFlattened(c, src);
  else if (source->hasText())
    c.insertText(normalizedPlain(source->text()));
  else
    return;
  setTextCursor(c);
  ensureCursorVisible();
}

QMimeData* RichTextBox::createMimeDataFromSelection() const {
  // The editor's own mime data lists a fixed set of formats; copy them into one that can
  // carry RTF as well.
  const std::unique_ptr<QMimeData> base(QTextEdit::createMimeDataFromSelection());
  auto* data = new QMimeData;
  for (const QString& format : base->formats()) data->setData(format, base->data(format));
  QTextDocument selection;
  selection.setDefaultFont(document()->defaultFont());
  // The selection is copied into a standalone document with the box's default font, so writeRtf
  // renders it on its own.
  QTextCursor(&selection).insertFragment(textCursor().selection());
  data->setData(QStringLiteral("text/rtf"), writeRtf(selection));
  // The caller takes ownership of the returned object, as QTextEdit expects of this override.
  return data;
}

}  // namespace platform
