/*
 * Serializes a QTextDocument to RTF in two passes. First, collectTables walks every fragment and
 * builds the font and colour tables in order of first use. Then run writes the header, those
 * tables and one \pard ... \par paragraph per block. setFormat compares each fragment's format
 * with cur_ and writes only the control words that changed, so character formatting carries across
 * fragments and paragraphs. character escapes the text and uses delimiter_ to put a space between
 * a control word and plain text that follows it. run appends to out_, so each Writer is run once.
 */
#include "platform/rtf_writer.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <optional>

#include "platform/cp1252.h"

namespace platform {
namespace {

// Pixel lengths from block formats are converted at this rate: a 20-pixel left margin becomes
// \li300.
constexpr double kTwipsPerPixel = 15.0;
// Every indent written is clamped to this value; only the first-line indent may go as low as its
// negative.
constexpr int kMaxIndent = 31680;

// The character formatting last written. The starting values -1 and 0 never equal a real font
// index or a clamped size, so the first fragment always writes \f and \fs.
struct RunFormat {
  int font = -1;  // -1 and 0 half points: nothing written yet
  int halfPoints = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  // 0 is the colour table's empty first entry (the default colour); the colour at colors_ index i
  // is written as \cf(i+1).
  int color = 0;
};

class Writer {
 public:
  // The size falls back from point size to pixel size times 0.75 (16 px gives 12 pt), and then to
  // 12.
  explicit Writer(const QTextDocument& doc) : doc_(doc) {
    const QFont f = doc.defaultFont();
    defaultFamily_ = cleanFamily(f.family());
    if (defaultFamily_.isEmpty()) defaultFamily_ = QStringLiteral("Arial");
    defaultPoints_ = f.pointSizeF() > 0  ? f.pointSizeF()
                     : f.pixelSize() > 0 ? f.pixelSize() * 0.75
                                         : 12.0;
  }

  QByteArray run() {
    collectTables();
    out_ += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl";
    for (int i = 0; i < fonts_.size(); ++i) {
      out_ += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0";
      // This makes character() put a space after \fcharset0 before the name, so the name's first
      // letter is not read as part of the control word.
      delimiter_ = true;
      for (QChar c : fonts_[i]) character(c.unicode());
      out_ += ";}";
      delimiter_ = false;
    }
    out_ += "}\r\n";
    // The colour table is written only when some fragment has a foreground brush. It opens with an
    // empty entry, so real colours count from 1.
    if (!colors_.isEmpty()) {
      out_ += "{\\colortbl ;";
      for (QRgb c : colors_)
        out_ += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) +
                "\\blue" + QByteArray::number(qBlue(c)) + ";";
      out_ += "}\r\n";
    }
    for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) paragraph(b);
    out_ += "}\r\n";
    return out_;
  }

 private:
  void collectTables() {
    for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        const QString family = familyOf(f);
        if (!fonts_.contains(family)) fonts_.append(family);
        if (const auto c = colorOf(f); c && !colors_.contains(*c)) colors_.append(*c);
      }
    }
    // An empty document has no fragments, but \deff0 and \f still need entry 0.
    if (fonts_.isEmpty()) fonts_.append(defaultFamily_);
  }

  // \pard resets the previous paragraph's alignment and indents. Left alignment and zero indents
  // are the state after \pard, so nothing is written for them.
  void paragraph(const QTextBlock& block) {
    control("\\pard");
    const QTextBlockFormat bf = block.blockFormat();
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
      control("\\qc");
    else if (a & Qt::AlignJustify)
      control("\\qj");
    else if (a & Qt::AlignRight)
      control("\\qr");
    // Qt's indent level counts in units of indentWidth and is added to the left margin. For
    // example, level 2 × 40 px + 10 px = 90 px, which gives \li1350.
    const double indentPixels = bf.indent() * doc_.indentWidth();
    const int left =
        std::clamp(qRound((bf.leftMargin() + indentPixels) * kTwipsPerPixel), 0, kMaxIndent);
    const int right = std::clamp(qRound(bf.rightMargin() * kTwipsPerPixel), 0, kMaxIndent);
    const int first = std::clamp(qRound(bf.textIndent() * kTwipsPerPixel), -kMaxIndent, kMaxIndent);
    if (left) control("\\li", left);
    if (right) control("\\ri", right);
    if (first) control("\\fi", first);

    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      setFormat(frag.charFormat());
      for (QChar c : frag.text()) character(c.unicode());
    }
    // This is written without control(), so delimiter_ is cleared here; the CRLF already ends the
    // control word.
    out_ += "\\par\r\n";
    delimiter_ = false;
  }

  // For example, a change from bold 12 pt to plain 12 pt writes only \b0.
  void setFormat(const QTextCharFormat& f) {
    RunFormat r;
    r.font = int(fonts_.indexOf(familyOf(f)));
    r.halfPoints = halfPointsOf(f);
    // RTF bold is on or off, so DemiBold and anything heavier count as bold.
    r.bold = f.fontWeight() >= QFont::DemiBold;
    r.italic = f.fontItalic();
    r.underline = f.fontUnderline();
    r.strike = f.fontStrikeOut();
    const auto c = colorOf(f);
    r.color = c ? int(colors_.indexOf(*c)) + 1 : 0;

    if (r.font != cur_.font) control("\\f", r.font);
    if (r.halfPoints != cur_.halfPoints) control("\\fs", r.halfPoints);
    if (r.bold != cur_.bold) control(r.bold ? "\\b" : "\\b0");
    if (r.italic != cur_.italic) control(r.italic ? "\\i" : "\\i0");
    if (r.underline != cur_.underline) control(r.underline ? "\\ul" : "\\ulnone");
    if (r.strike != cur_.strike) control(r.strike ? "\\strike" : "\\strike0");
    if (r.color != cur_.color) control("\\cf", r.color);
    cur_ = r;
  }

  void character(char16_t c) {
    switch (c) {
      case u'\\':
      case u'{':
      case u'}':
        out_ += '\\';
        out_ += char(c);
        delimiter_ = false;
        return;
      case u'\t':
        control("\\tab");
        return;
      case QChar::LineSeparator:
        control("\\line");
        return;
      default:
        break;
    }
    // Tab is below 0x20 but has already become \tab above, so it never reaches dropped().
    if (dropped(c)) return;
    if (c < 0x7F) {
      if (delimiter_) out_ += ' ';
      delimiter_ = false;
      out_ += char(c);
      return;
    }
    const int b = cp1252Byte(c);
    if (b >= 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      out_ += "\\'";
      out_ += kHex[b >> 4];
      out_ += kHex[b & 15];
    } else {
      out_ += "\\u" + QByteArray::number(c > 0x7FFF ? int(c) - 0x10000 : int(c)) + '?';
    }
    delimiter_ = false;
  }

  // Characters that never reach the file.
  static bool dropped(char16_t c) {
    // This drops the control characters other than tab, QTextDocument's placeholder for inline
    // objects, and the paragraph separator, because blocks already end with \par.
    return c < 0x20 || c == QChar::ObjectReplacementCharacter || c == QChar::ParagraphSeparator ||
           c == 0xFDD0 || c == 0xFDD1;
  }

  void control(const char* word) {
    out_ += word;
    delimiter_ = true;
  }
  void control(const char* word, int value) {
    out_ += word;
    out_ += QByteArray::number(value);
    delimiter_ = true;
  }

  QString familyOf(const QTextCharFormat& f) const {
    const QStringList families = f.fontFamilies().toStringList();
    const QString name = families.isEmpty() ? QString() : cleanFamily(families.first());
    return name.isEmpty() ? defaultFamily_ : name;
  }

  // The name as it reads back from the font table: only characters written as text, so that
  // a name of nothing else falls back on the default family instead of an empty entry.
  static QString cleanFamily(const QString& name) {
    // ';' ends a font table entry, and a line separator would become \line inside the table, so
    // both are removed.
    QString s;
    for (QChar c : name)
      if (!dropped(c.unicode()) && c != u';' && c != QChar::LineSeparator)
        s.append(c);
    return s.trimmed();
  }

  int halfPointsOf(const QTextCharFormat& f) const {
    double pt = f.fontPointSize();
    if (pt <= 0 && f.hasProperty(QTextFormat::FontPixelSize))
      pt = f.intProperty(QTextFormat::FontPixelSize) * 0.75;
    if (pt <= 0) pt = defaultPoints_;
    // Half points: 11 pt gives 22; tiny sizes are raised to 2.
    return std::clamp(qRound(pt * 2), 2, 3276);
  }

  static std::optional<QRgb> colorOf(const QTextCharFormat& f) {
    if (!f.hasProperty(QTextFormat::ForegroundBrush)) return std::nullopt;
    const QBrush brush = f.foreground();
    if (brush.style() == Qt::NoBrush) return std::nullopt;
    // Alpha is forced opaque, so the same RGB value with different alpha shares one table entry.
    return brush.color().rgb() | 0xFF000000u;
  }

  const QTextDocument& doc_;
  QString defaultFamily_;
  double defaultPoints_ = 12.0;
  QStringList fonts_;
  QList<QRgb> colors_;
  QByteArray out_;
  RunFormat cur_;
  // When set, the next plain character written needs a separating space.
  bool delimiter_ = false;  // the last thing written was a control word
};

}  // namespace

QByteArray writeRtf(const QTextDocument& doc) { return Writer(doc).run(); }

}  // namespace platform
