#include "platform/rtf_reader.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/cp1252.h"
#include "platform/rtf_codepages.h"

namespace platform {
namespace {

// One twip is 1/15 of a device-independent pixel (96 per inch), the unit of Qt's margins.
constexpr double kTwipsPerPixel = 15.0;
constexpr int kMaxIndent = 31680;  // 22 inches, Word's limit
// Font sizes are kept between 1 and 1638 points, counted in half points.
constexpr int kMinHalfPoints = 2;
constexpr int kMaxHalfPoints = 3276;

// Where the bytes of the current group go: body text, the font table, the colour table, or
// nowhere.
enum class Dest : unsigned char { Text, Skip, FontTable, ColorTable };

// operator== lets appendChar tell when the buffered run must be flushed.
struct CharState {
  int font = -1;  // -1: the \deff font
  // 24 half points is 12 pt.
  int halfPoints = 24;
  // Index into the colour table; 0 means no colour is set.
  int color = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  bool hidden = false;
  bool operator==(const CharState&) const = default;
};

// Indents are in twips and are converted to pixels only when a block format is built.
struct ParaState {
  int align = 0;  // 0 left, 1 right, 2 centre, 3 justify
  int left = 0;
  int right = 0;
  int first = 0;
};

struct Group {
  CharState ch;
  ParaState para;
  Dest dest = Dest::Text;
  int uc = 1;
};

// Charset 1 stands for the document's \ansicpg code page.
struct Font {
  QString name;
  int charset = 1;
};

enum class Kw {
  Par, Line, Tab, SoftBreak, Cell, Char,
  Bold, Italic, Underline, UnderlineNone, Strike, Hidden, Plain, FontNo, FontSize, Color,
  Pard, AlignLeft, AlignRight, AlignCenter, AlignJustify, LeftIndent, RightIndent, FirstIndent,
  Unicode, UnicodeSkip, Bin, AnsiCodePage, DefaultFont, Charset, Red, Green, Blue,
  FontTable, ColorTable, SkipDest,
};

// ch is the character a Char keyword inserts and is 0 for all other kinds.
struct KwInfo {
  Kw kind;
  char16_t ch = 0;
};

// Built once on first use. The keys view string literals, which live for the whole program.
const std::unordered_map<std::string_view, KwInfo>& keywords() {
  static const std::unordered_map<std::string_view, KwInfo> table = [] {
    std::unordered_map<std::string_view, KwInfo> t;
    t["par"] = {Kw::Par};
    // Tables are flattened, so a row end is a paragraph break.
    t["row"] = {Kw::Par};
    t["line"] = {Kw::Line};
    t["tab"] = {Kw::Tab};
    // Section and page breaks become soft breaks, which never create an empty paragraph.
    t["sect"] = {Kw::SoftBreak};
    t["page"] = {Kw::SoftBreak};
    t["cell"] = {Kw::Cell};
    t["nestcell"] = {Kw::Cell};
    t["emdash"] = {Kw::Char, 0x2014};
    t["endash"] = {Kw::Char, 0x2013};
    t["bullet"] = {Kw::Char, 0x2022};
    t["lquote"] = {Kw::Char, 0x2018};
    t["rquote"] = {Kw::Char, 0x2019};
    t["ldblquote"] = {Kw::Char, 0x201C};
    t["rdblquote"] = {Kw::Char, 0x201D};
    t["emspace"] = {Kw::Char, 0x2003};
    t["enspace"] = {Kw::Char, 0x2002};
    t["qmspace"] = {Kw::Char, 0x2005};
    t["b"] = {Kw::Bold};
    t["i"] = {Kw::Italic};
    for (const char* u : {"ul", "ulw", "uld", "uldb", "uldash", "uldashd", "uldashdd", "ulth",
                          "ulwave", "ulhwave", "ululdbwave", "ulthd", "ulthdash", "ulldash",
                          "ulthldash", "ulthdashd", "ulthdashdd"})
      t[u] = {Kw::Underline};
    t["ulnone"] = {Kw::UnderlineNone};
    t["strike"] = {Kw::Strike};
    t["striked"] = {Kw::Strike};
    t["v"] = {Kw::Hidden};
    t["plain"] = {Kw::Plain};
    t["f"] = {Kw::FontNo};
    t["fs"] = {Kw::FontSize};
    t["cf"] = {Kw::Color};
    t["pard"] = {Kw::Pard};
    t["ql"] = {Kw::AlignLeft};
    t["qr"] = {Kw::AlignRight};
    t["qc"] = {Kw::AlignCenter};
    t["qj"] = {Kw::AlignJustify};
    t["qd"] = {Kw::AlignJustify};
    t["li"] = {Kw::LeftIndent};
    t["ri"] = {Kw::RightIndent};
    t["fi"] = {Kw::FirstIndent};
    t["u"] = {Kw::Unicode};
    t["uc"] = {Kw::UnicodeSkip};
    t["bin"] = {Kw::Bin};
    t["ansicpg"] = {Kw::AnsiCodePage};
    t["deff"] = {Kw::DefaultFont};
    t["fcharset"] = {Kw::Charset};
    t["red"] = {Kw::Red};
    t["green"] = {Kw::Green};
    t["blue"] = {Kw::Blue};
    t["fonttbl"] = {Kw::FontTable};
    t["colortbl"] = {Kw::ColorTable};
    // Destinations whose content is not text of the document.
    for (const char* d :
         {"stylesheet", "info", "pict", "object", "objdata", "objclass", "header", "headerl",
          "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote",
          "annotation", "atnid", "atnauthor", "atntime", "atnref", "atndate", "comment",
          "doccomm", "author", "operator", "title", "subject", "keywords", "creatim", "revtim",
          "printim", "buptim", "listtable", "listoverridetable", "revtbl", "rsidtbl", "pntxta",
          "pntxtb", "pn", "fldinst", "nonshppict", "shp", "shpinst", "shptxt", "sp", "sn", "sv",
          "bkmkstart", "bkmkend", "filetbl", "template", "tc", "tcn", "xe", "txe", "rxe",
          "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "userprops", "upr",
          "xmlnstbl", "latentstyles", "themedata", "colorschememapping", "datastore",
          "generator", "pgdsctbl", "fontemb", "fontfile", "private", "docvar", "listpicture",
          "background", "mmathPr", "field_inst"})
      t[d] = {Kw::SkipDest};
    return t;
  }();
  return table;
}

// Holds the whole parse state for one input buffer and writes through cursor_ into the document
// that readRtf has just cleared.
class Reader {
 public:
  Reader(const char* begin, const char* end, QTextDocument* doc)
      : p_(begin), end_(end), cursor_(doc) {}

  void run() {
    cursor_.beginEditBlock();
    // The brace that closes the outermost group stops the loop, so bytes after it are ignored.
    // Bare CR and LF are skipped because RTF line ends are not text.
    while (p_ < end_) {
      const char c = *p_++;
      if (c == '{') {
        openGroup();
      } else if (c == '}') {
        if (!closeGroup()) break;
      } else if (c == '\\') {
        control();
      } else if (c != '\r' && c != '\n') {
        textByte(static_cast<unsigned char>(c));
      }
    }
    // The last run is inserted. Unless a \par has already formatted the final block, that block
    // gets the current paragraph state.
    flush();
    if (!needBlock_) cursor_.setBlockFormat(blockFormat(g_.para));
    cursor_.endEditBlock();
  }

 private:
  // --- groups ---

  void openGroup() {
    skip_ = 0;
    // Past kRtfMaxGroupDepth, groups are only counted, not pushed, and everything inside them is
    // ignored until the matching brace.
    if (overflow_ > 0 || int(stack_.size()) >= kRtfMaxGroupDepth) {
      ++overflow_;
      return;
    }
    stack_.push_back(g_);
  }

  // False when the document's outer group has closed.
  bool closeGroup() {
    skip_ = 0;
    if (overflow_ > 0) {
      --overflow_;
      return true;
    }
    // Closing the font table group also finishes an entry that lacked its terminating semicolon.
    if (g_.dest == Dest::FontTable) commitFont();
    if (stack_.size() <= 1) return false;  // keep the body's state for the last paragraph
    g_ = stack_.back();
    stack_.pop_back();
    return true;
  }

  // --- control words and symbols ---

  void control() {
    // A backslash at the very end of the input is dropped.
    if (p_ >= end_) return;
    const unsigned char c = static_cast<unsigned char>(*p_);
    // A non-letter after the backslash is a one-character control symbol.
    if (!isLetter(c)) {
      ++p_;
      symbol(c);
      return;
    }
    const char* start = p_;
    while (p_ < end_ && isLetter(static_cast<unsigned char>(*p_))) ++p_;
    // Words are cut to 32 letters for lookup. Every keyword is shorter than that, so an over-long
    // word matches nothing.
    const std::string_view word(start, std::min<std::ptrdiff_t>(p_ - start, 32));
    bool negative = false;
    // A minus sign counts only when a digit follows it.
    if (p_ + 1 < end_ && *p_ == '-' && isDigit(static_cast<unsigned char>(p_[1]))) {
      negative = true;
      ++p_;
    }
    bool hasParam = false;
    long long value = 0;
    while (p_ < end_ && isDigit(static_cast<unsigned char>(*p_))) {
      hasParam = true;
      // Digits keep being consumed after the value stops growing, and the result is capped at the
      // int maximum. For example, \fs99999999999 saturates instead of overflowing, and \fs then
      // clamps it to 3276.
      if (value < 10'000'000'000LL) value = value * 10 + (*p_ - '0');
      ++p_;
    }
    // One space after a control word is its delimiter and is consumed.
    if (p_ < end_ && *p_ == ' ') ++p_;
    value = std::min<long long>(value, 0x7FFFFFFF);
    controlWord(word, hasParam, int(negative ? -value : value));
  }

  void controlWord(std::string_view word, bool hasParam, int param) {
    const auto& table = keywords();
    const auto it = table.find(word);
    const bool known = it != table.end();
    // \bin is handled before every other check because its byte count must be skipped even in
    // ignored or overflowed groups; otherwise the raw bytes would be parsed as RTF.
    if (known && it->second.kind == Kw::Bin) {
      // Raw bytes follow; they count as one character of a \u fallback.
      const std::ptrdiff_t n = std::max(0, param);
      p_ += std::min<std::ptrdiff_t>(n, end_ - p_);
      if (skip_ > 0) --skip_;
      return;
    }
    if (overflow_ > 0) return;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    // Unknown words, and every word inside a skipped destination, have no effect.
    if (!known || g_.dest == Dest::Skip) return;
    const KwInfo kw = it->second;
    // A toggle is on without a parameter or with a nonzero one, so \b turns bold on and \b0 turns
    // it off.
    const bool on = !hasParam || param != 0;

    switch (kw.kind) {
      case Kw::FontTable:
        g_.dest = Dest::FontTable;
        return;
      case Kw::ColorTable:
        g_.dest = Dest::ColorTable;
        return;
      case Kw::SkipDest:
        g_.dest = Dest::Skip;
        return;
      case Kw::Unicode: {
        const char16_t ch = char16_t(param < 0 ? param + 65536 : param);
        // The next uc characters are the fallback for readers without Unicode and are dropped.
        skip_ = g_.uc;
        if (g_.dest == Dest::Text) appendChar(ch);
        else if (g_.dest == Dest::FontTable && fontOpen_) fontName_.append(QChar(ch));
        return;
      }
      case Kw::UnicodeSkip:
        // uc belongs to Group, so the new count holds only for this group and the groups inside
        // it.
        g_.uc = std::clamp(param, 0, 255);
        return;
      default:
        break;
    }

    // In the font table only \f and \fcharset matter; \f starts a new entry and commits the
    // previous one.
    if (g_.dest == Dest::FontTable) {
      if (kw.kind == Kw::FontNo) {
        commitFont();
        fontOpen_ = true;
        fontNo_ = param;
        // A new entry uses charset 1, the document code page, until \fcharset names another.
        fontCharset_ = 1;
        fontName_.clear();
      } else if (kw.kind == Kw::Charset) {
        fontCharset_ = param;
      }
      return;
    }
    if (g_.dest == Dest::ColorTable) {
      // Components are clamped to 0–255 and only mark the entry as set; the entry itself is stored
      // at the next semicolon.
      const int v = std::clamp(param, 0, 255);
      if (kw.kind == Kw::Red) red_ = v;
      else if (kw.kind == Kw::Green) green_ = v;
      else if (kw.kind == Kw::Blue) blue_ = v;
      else return;
      colorSet_ = true;
      return;
    }

    switch (kw.kind) {
      case Kw::Par: paragraph(); break;
      case Kw::Line: appendChar(QChar::LineSeparator); break;
      case Kw::Tab:
      case Kw::Cell: appendChar(u'\t'); break;
      case Kw::SoftBreak: softBreak(); break;
      case Kw::Char: appendChar(kw.ch); break;
      case Kw::Bold: g_.ch.bold = on; break;
      case Kw::Italic: g_.ch.italic = on; break;
      case Kw::Underline: g_.ch.underline = on; break;
      case Kw::UnderlineNone: g_.ch.underline = false; break;
      case Kw::Strike: g_.ch.strike = on; break;
      case Kw::Hidden: g_.ch.hidden = on; break;
      // \plain resets only the character state and \pard only the paragraph state.
      case Kw::Plain: g_.ch = CharState(); break;
      // \f without a number selects font 0.
      case Kw::FontNo: g_.ch.font = hasParam ? param : 0; break;
      case Kw::FontSize:
        g_.ch.halfPoints = hasParam ? std::clamp(param, kMinHalfPoints, kMaxHalfPoints) : 24;
        break;
      // Negative indexes become 0, which means no colour.
      case Kw::Color: g_.ch.color = std::max(0, param); break;
      case Kw::Pard: g_.para = ParaState(); break;
      case Kw::AlignLeft: g_.para.align = 0; break;
      case Kw::AlignRight: g_.para.align = 1; break;
      case Kw::AlignCenter: g_.para.align = 2; break;
      case Kw::AlignJustify: g_.para.align = 3; break;
      case Kw::LeftIndent: g_.para.left = std::clamp(param, 0, kMaxIndent); break;
      case Kw::RightIndent: g_.para.right = std::clamp(param, 0, kMaxIndent); break;
      case Kw::FirstIndent: g_.para.first = std::clamp(param, -kMaxIndent, kMaxIndent); break;
      case Kw::AnsiCodePage:
        // An unsupported code page leaves the previous one in effect.
        if (rtfCodePageSupported(param)) ansiCodePage_ = param;
        break;
      case Kw::DefaultFont: defaultFont_ = param; break;
      default: break;
    }
  }

  void symbol(unsigned char c) {
    // \' reads up to two hex digits before the overflow and skip checks, so its digits are always
    // consumed and never read as text.
    if (c == '\'') {
      int value = 0;
      int digits = 0;
      while (digits < 2 && p_ < end_ && hexValue(static_cast<unsigned char>(*p_)) >= 0) {
        value = value * 16 + hexValue(static_cast<unsigned char>(*p_));
        ++p_;
        ++digits;
      }
      // A \' with no hex digits produces nothing.
      if (digits > 0) escapedByte(static_cast<unsigned char>(value));
      return;
    }
    if (overflow_ > 0) return;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    switch (c) {
      case '\\':
      case '{':
      // Escaped braces and backslash are literal characters and take the normal byte path.
      case '}': textByte(c); break;
      case '*':
        // The whole group is skipped, even when the word after \* is one the reader knows.
        g_.dest = Dest::Skip;
        break;
      case '~':
        if (g_.dest == Dest::Text) appendChar(u'\u00A0');
        break;
      case '_':
        if (g_.dest == Dest::Text) appendChar(u'\u2011');
        break;
      // A backslash before a raw line end is a paragraph break.
      case '\r':
      case '\n':
        if (g_.dest == Dest::Text) paragraph();
        break;
      default:
        break;  // \- optional hyphen, \: and the rest
    }
  }

  // --- text ---

  void textByte(unsigned char b) {
    if (overflow_ > 0) return;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    switch (g_.dest) {
      case Dest::Text:
        // Bytes are decoded with the code page of the current font's charset.
        appendChar(decode(b, currentCodePage()));
        break;
      case Dest::FontTable:
        // A semicolon ends a font entry; other bytes form the name, decoded in that font's own
        // code page.
        if (b == ';') commitFont();
        else if (fontOpen_) fontName_.append(QChar(decode(b, fontCodePage())));
        break;
      case Dest::ColorTable:
        // Each semicolon closes one colour entry, so a table starting with ";" makes entry 0 an
        // unset slot.
        if (b == ';') commitColor();
        break;
      case Dest::Skip:
        break;
    }
  }

  // A \'hh escape: a character, never a delimiter.
  void escapedByte(unsigned char b) {
    if (overflow_ > 0) return;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    // Unlike textByte, a decoded ";" here is name text and never ends a font entry.
    if (g_.dest == Dest::Text) appendChar(decode(b, currentCodePage()));
    else if (g_.dest == Dest::FontTable && fontOpen_)
      fontName_.append(QChar(decode(b, fontCodePage())));
  }

  void appendChar(char16_t ch) {
    // Hidden text is dropped, including a U+2029 inside it.
    if (g_.ch.hidden) return;
    if (ch == QChar::ParagraphSeparator) {
      paragraph();
      return;
    }
    // Characters that would make structure in the document instead of text.
    if ((ch < 0x20 && ch != u'\t') || ch == QChar::ObjectReplacementCharacter ||
        ch == 0xFDD0 || ch == 0xFDD1 || ch == 0xFFFE || ch == 0xFFFF)
      return;
    // A change of character state flushes the current run, so consecutive characters with equal
    // state become one insertText call.
    if (!pending_.isEmpty() && !(pendingState_ == g_.ch)) flush();
    if (pending_.isEmpty()) pendingState_ = g_.ch;
    pending_.append(QChar(ch));
  }

  void flush() {
    if (pending_.isEmpty()) return;
    // The block after a closed paragraph is created only here, once text arrives; this is why a
    // final \par leaves no empty block.
    if (needBlock_) {
      cursor_.insertBlock();
      needBlock_ = false;
    }
    cursor_.insertText(pending_, charFormat(pendingState_));
    pending_.clear();
  }

  // Formats the block being closed with the current paragraph state, so properties set anywhere
  // before \par apply to that paragraph.
  void paragraph() {
    flush();
    if (needBlock_) cursor_.insertBlock();
    cursor_.setBlockFormat(blockFormat(g_.para));
    needBlock_ = true;
  }

  // \sect and \page end a paragraph that has text but never make an empty one.
  void softBreak() {
    flush();
    // Only a block that has text (length above 1, counting its separator) and no pending break
    // gets ended.
    if (!needBlock_ && cursor_.block().length() > 1) paragraph();
  }

  // --- tables ---

  void commitFont() {
    if (!fontOpen_) return;
    fontOpen_ = false;
    // The first definition of a font number wins; later duplicates are ignored.
    if (!fonts_.contains(fontNo_)) fonts_.insert(fontNo_, Font{fontName_.trimmed(), fontCharset_});
    fontName_.clear();
  }

  // An entry without components is kept as an empty slot so indexes still line up; charFormat
  // treats it as no colour.
  void commitColor() {
    if (colorSet_) colors_.push_back(QColor(red_, green_, blue_));
    else colors_.push_back(std::nullopt);
    red_ = green_ = blue_ = 0;
    colorSet_ = false;
  }

  // --- formats and code pages ---

  int effectiveFont(const CharState& s) const { return s.font < 0 ? defaultFont_ : s.font; }

  // A font number missing from the table falls back to the document code page.
  int currentCodePage() const {
    const auto it = fonts_.constFind(effectiveFont(g_.ch));
    if (it == fonts_.constEnd()) return ansiCodePage_;
    return rtfCodePageForCharset(it->charset, ansiCodePage_);
  }

  int fontCodePage() const { return rtfCodePageForCharset(fontCharset_, ansiCodePage_); }

  static char16_t decode(unsigned char b, int codePage) { return rtfCodePageChar(codePage, b); }

  // Sets weight, italic, underline, strike-out and size explicitly, so a run never inherits them
  // from its neighbours. The family is set only for a known font with a name.
  QTextCharFormat charFormat(const CharState& s) const {
    QTextCharFormat f;
    const auto it = fonts_.constFind(effectiveFont(s));
    if (it != fonts_.constEnd() && !it->name.isEmpty()) f.setFontFamilies(QStringList{it->name});
    f.setFontPointSize(s.halfPoints / 2.0);
    f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.italic);
    f.setFontUnderline(s.underline);
    f.setFontStrikeOut(s.strike);
    // Index 0, out-of-range indexes and empty slots leave the foreground unset.
    if (s.color > 0 && std::size_t(s.color) < colors_.size() && colors_[s.color])
      f.setForeground(*colors_[s.color]);
    return f;
  }

  // Twips become Qt pixels by dividing by 15, so \li720 gives a 48-pixel margin.
  static QTextBlockFormat blockFormat(const ParaState& s) {
    QTextBlockFormat f;
    static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter,
                                               Qt::AlignJustify};
    f.setAlignment(kAlign[s.align]);
    f.setLeftMargin(s.left / kTwipsPerPixel);
    f.setRightMargin(s.right / kTwipsPerPixel);
    f.setTextIndent(s.first / kTwipsPerPixel);
    return f;
  }

  static bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
  static int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  const char* p_;
  const char* const end_;
  QTextCursor cursor_;

  std::vector<Group> stack_;
  Group g_;
  int overflow_ = 0;  // groups opened beyond the depth limit, skipped
  int skip_ = 0;      // fallback characters of the last \uN still to drop

  // Windows-1252 until \ansicpg names a supported code page.
  int ansiCodePage_ = 1252;
  // Used whenever the character state has no \f of its own.
  int defaultFont_ = 0;
  QHash<int, Font> fonts_;
  // The font entry being read, committed at its semicolon, at the next \f or when the table
  // closes.
  bool fontOpen_ = false;
  int fontNo_ = 0;
  int fontCharset_ = 1;
  QString fontName_;
  // Indexed in the order the entries' semicolons appear.
  std::vector<std::optional<QColor>> colors_;
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colorSet_ = false;

  // Characters not yet inserted, all in pendingState_.
  QString pending_;
  CharState pendingState_;
  bool needBlock_ = false;  // the current block's paragraph was closed by \par
};

// Decodes the input as Windows-1252 and turns any style of line end into a paragraph break;
// control characters other than tab are dropped.
void readPlain(const QByteArray& bytes, QTextDocument* doc) {
  QString text = fromCp1252(bytes);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QString clean;
  clean.reserve(text.size());
  for (QChar c : text)
    if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n') clean.append(c);
  QTextCursor cursor(doc);
  cursor.insertText(clean);
}

}  // namespace

void readRtf(const QByteArray& rtf, QTextDocument* doc) {
  // The document is cleared even when the input is empty.
  doc->clear();
  const char* begin = rtf.constData();
  const char* end = begin + rtf.size();
  // A UTF-8 byte order mark and leading whitespace are skipped before looking for the header.
  if (end - begin >= 3 && std::string_view(begin, 3) == "\xEF\xBB\xBF") begin += 3;
  while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\r' || *begin == '\n'))
    ++begin;
  // Anything else, including input shorter than five bytes, is read as plain text.
  if (end - begin < 5 || std::string_view(begin, 5) != "{\\rtf") {
    readPlain(QByteArray(begin, end - begin), doc);
    return;
  }
  Reader(begin, end, doc).run();
}

}  // namespace platform
