#pragma once
#include <QByteArray>
#include <QString>
#include <QTextEdit>

class QMimeData;

// The rich-text box of the notes and the help text: a QTextEdit that keeps its content as
// RTF on disk and offers file, find and selection operations. Positions and lengths count in
// the plain text text(), where every paragraph end (and every line break) is CR LF; a position
// between CR and LF counts as after the break. Errors are platform::RuntimeError (53 file not
// found, 76 path not found, 70 permission denied, 61 disk full, 380 invalid property value).
//
// Pasting and dropping keep only text, character formats and paragraphs: pictures, tables,
// lists and links arrive as their text.
namespace platform {

class RichTextBox : public QTextEdit {
  Q_OBJECT
 public:
  enum FindOption { FindWholeWord = 2, FindMatchCase = 4 };
  Q_DECLARE_FLAGS(FindOptions, FindOption)

  explicit RichTextBox(QWidget* parent = nullptr);

  // Replaces the content by the RTF file at path; the caret goes to the start. On an error
  // the content stays as it was.
  void loadFile(const QString& path);
  // Writes the content as RTF to path, replacing the file through a temporary file beside
  // it, so that a failure never leaves half a file.
  void saveFile(const QString& path) const;

  QByteArray textRTF() const;
  void setTextRTF(const QByteArray& rtf);

  // Plain text; paragraphs separated (not ended) by CR LF.
  QString text() const;
  // Replaces the content by plain text in the default format; CR LF, LF and CR end
  // paragraphs. The caret goes to the start.
  void setText(const QString& text);

  // Position of the first match of what at or after start, or -1. Whole word: the match is
  // neither preceded nor followed by a letter, digit or "_". Without FindMatchCase letter
  // case is ignored. The selection does not move.
  int find(const QString& what, int start = 0, FindOptions options = {}) const;

  int selStart() const;
  // Moves the caret to start, with nothing selected.
  void setSelStart(int start);
  int selLength() const;
  // Selects length characters from the selection start.
  void setSelLength(int length);
  QString selText() const;
  // Replaces the selection (or inserts at the caret) in the caret's format; the caret ends
  // behind the new text.
  void setSelText(const QString& text);

  // True when every selected character is bold (without selection: the caret's format).
  bool selBold() const;
  void setSelBold(bool bold);
  // Size and font name of the first selected character (without selection: the caret's).
  double selFontSize() const;
  void setSelFontSize(double points);
  QString selFontName() const;

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  int toDocument(int textPosition) const;
  QTextCharFormat selectionStartFormat() const;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RichTextBox::FindOptions)

}  // namespace platform
