#include "platform/profile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <QtEndian>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/cp1252.h"
#include "platform/open_fault.h"
#include "platform/windows_folder.h"

namespace platform {
namespace {

// What Windows trims around names and values: blanks, TAB to CR, and the DOS end-of-file mark.
bool isBlank(QChar c) {
  const char16_t u = c.unicode();
  return u == u' ' || (u >= 0x09 && u <= 0x0D) || u == 0x1A;
}

bool isLineBreak(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

QStringView trimmedView(QStringView v) {
  while (!v.isEmpty() && isBlank(v.front())) v = v.mid(1);
  while (!v.isEmpty() && isBlank(v.back())) v.chop(1);
  return v;
}

// Arguments are C strings: a NUL ends the text.
QString cString(const QString& s) {
  const qsizetype nul = s.indexOf(QChar(0));
  return nul < 0 ? s : s.left(nul);
}

bool sameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

struct Line {
  enum Kind { Blank, Section, Comment, Key, Other };
  qsizetype start = 0;  // first character
  qsizetype end = 0;    // end of the text, before its line end (CR LF, CR CR LF, LF, CR, LF CR)
  qsizetype next = 0;   // start of the next line
  Kind kind = Blank;
  QStringView name;            // section or key name, trimmed and ended at a NUL
  qsizetype afterEquals = 0;   // key: the character after the first "="
  qsizetype valueStart = 0;    // key: trimmed value
  qsizetype valueEnd = 0;
};

// Windows ends a line at CR as well as at LF. One line end is LF, CR LF, CR CR LF, a lone CR,
// or LF CR as some writers put it; a CR before a line's own LF ends no line.
qsizetype lineEndAfter(const QChar* c, qsizetype pos, qsizetype n) {
  if (pos >= n) return n;
  if (c[pos] == QLatin1Char('\n')) {
    ++pos;
    if (pos < n && c[pos] == QLatin1Char('\r') && !(pos + 1 < n && c[pos + 1] == QLatin1Char('\n')))
      ++pos;
    return pos;
  }
  qsizetype q = pos;
  while (q < n && c[q] == QLatin1Char('\r')) ++q;
  if (q < n && c[q] == QLatin1Char('\n')) return q + 1;
  return pos + 1;
}

// A name or value read from a file ends at its first NUL.
QStringView cut(QStringView v) {
  const qsizetype nul = v.indexOf(QChar(0));
  return nul < 0 ? v : v.left(nul);
}

struct Section {
  QStringView name;
  size_t header = 0;  // index of the header line
  size_t end = 0;     // index of the next header line, or the line count
};

struct Parsed {
  std::vector<Line> lines;
  std::vector<Section> sections;
};

Parsed parse(const QString& text) {
  Parsed p;
  const qsizetype n = text.size();
  const QChar* c = text.constData();
  qsizetype pos = 0;
  while (pos < n) {
    Line l;
    l.start = pos;
    l.end = pos;
    while (l.end < n && !isLineBreak(c[l.end])) ++l.end;
    l.next = lineEndAfter(c, l.end, n);
    qsizetype s = l.start;
    while (s < l.end && isBlank(c[s])) ++s;
    if (s == l.end) {
      l.kind = Line::Blank;
    } else if (c[s] == QLatin1Char('[')) {
      l.kind = Line::Section;
      qsizetype close = l.end;
      for (qsizetype i = l.end - 1; i > s; --i) {
        if (c[i] == QLatin1Char(']')) {
          close = i;
          break;
        }
      }
      l.name = cut(trimmedView(QStringView(c + s + 1, close - s - 1)));
    } else if (c[s] == QLatin1Char(';')) {
      l.kind = Line::Comment;
    } else {
      const qsizetype eq = text.indexOf(QLatin1Char('='), s);
      if (eq < 0 || eq >= l.end) {
        l.kind = Line::Other;
      } else {
        l.kind = Line::Key;
        l.name = cut(trimmedView(QStringView(c + s, eq - s)));
        l.afterEquals = eq + 1;
        l.valueStart = eq + 1;
        while (l.valueStart < l.end && isBlank(c[l.valueStart])) ++l.valueStart;
        l.valueEnd = l.end;
        while (l.valueEnd > l.valueStart && isBlank(c[l.valueEnd - 1])) --l.valueEnd;
      }
    }
    if (l.kind == Line::Section) {
      if (!p.sections.empty()) p.sections.back().end = p.lines.size();
      p.sections.push_back({l.name, p.lines.size(), 0});
    }
    p.lines.push_back(l);
    pos = l.next;
  }
  if (!p.sections.empty()) p.sections.back().end = p.lines.size();
  return p;
}

const Section* findSection(const Parsed& p, QStringView name) {
  for (const Section& s : p.sections)
    if (sameName(s.name, name)) return &s;
  return nullptr;
}

const Line* findKey(const Parsed& p, const Section& s, QStringView name) {
  for (size_t i = s.header + 1; i < s.end; ++i) {
    const Line& l = p.lines[i];
    if (l.kind == Line::Key && sameName(l.name, name)) return &l;
  }
  return nullptr;
}

// A file name without a folder lies in the Windows folder, as on Windows.
QString resolve(const QString& file) {
  if (file.isEmpty() || file.contains(QLatin1Char('/'))) return file;
  return windowsFolder() + QLatin1Char('/') + file;
}

bool readAll(int fd, QByteArray& out) {
  out.clear();
  char buf[65536];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return true;
    out.append(buf, r);
  }
}

bool writeAt(int fd, const char* data, qsizetype size, off_t offset) {
  while (size > 0) {
    const ssize_t w = ::pwrite(fd, data, size_t(size), offset);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    size -= w;
    offset += w;
  }
  return true;
}

// Windows reads a profile file as UTF-8 or UTF-16 when it begins with that byte-order mark,
// else in the ANSI code page; it writes it back in the same form.
// A UTF-8 mark before bytes that are not UTF-8 (a program that wrote ANSI after it) marks
// nothing: the rest is ANSI, so the file can still be read and acknowledged byte for byte. A
// UTF-16 file with an odd number of bytes is read as Wine reads it: its half character
// completed by a zero byte; a write keeps that whole character, as Wine's does.
enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE, AnsiUtf8Bom };

QString decode(const QByteArray& bytes, Encoding e);
QByteArray encode(const QString& text, Encoding e);

// The bytes as they are read: half a UTF-16 character at the end is completed by a zero byte.
QByteArray completed(const QByteArray& bytes, Encoding e) {
  const bool utf16 = e == Encoding::Utf16LE || e == Encoding::Utf16BE;
  return utf16 && bytes.size() % 2 != 0 ? bytes + '\0' : bytes;
}

QByteArray bomOf(Encoding e) {
  switch (e) {
    case Encoding::Utf8:
    case Encoding::AnsiUtf8Bom:
      return QByteArrayLiteral("\xEF\xBB\xBF");
    default:
      return QByteArray();
  }
}

Encoding encodingOf(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return encode(decode(bytes, Encoding::Utf8), Encoding::Utf8) == bytes ? Encoding::Utf8
                                                                          : Encoding::AnsiUtf8Bom;
  if (bytes.startsWith("\xFF\xFE")) return Encoding::Utf16LE;
  if (bytes.startsWith("\xFE\xFF")) return Encoding::Utf16BE;
  return Encoding::Ansi;
}

// The text after the byte-order mark.
QString decode(const QByteArray& bytes, Encoding e) {
  switch (e) {
    case Encoding::Ansi:
      return fromCp1252(bytes);
    case Encoding::AnsiUtf8Bom:
      return fromCp1252(bytes.mid(bomOf(e).size()));
    case Encoding::Utf8:
      return QString::fromUtf8(bytes.mid(3));
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
      const QByteArray whole = completed(bytes, e);
      const qsizetype n = (whole.size() - 2) / 2;
      QString text(n, Qt::Uninitialized);
      const auto* b = reinterpret_cast<const uchar*>(whole.constData()) + 2;
      for (qsizetype i = 0; i < n; ++i)
        text[i] = QChar(e == Encoding::Utf16LE ? qFromLittleEndian<quint16>(b + 2 * i)
                                               : qFromBigEndian<quint16>(b + 2 * i));
      return text;
    }
  }
  return QString();
}

QByteArray encode(const QString& text, Encoding e) {
  switch (e) {
    case Encoding::Ansi:
      return toCp1252(text);
    case Encoding::AnsiUtf8Bom:
      return bomOf(e) + toCp1252(text);
    case Encoding::Utf8:
      return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
      QByteArray out(2 + 2 * text.size(), Qt::Uninitialized);
      auto* b = reinterpret_cast<uchar*>(out.data());
      b[0] = e == Encoding::Utf16LE ? 0xFF : 0xFE;
      b[1] = e == Encoding::Utf16LE ? 0xFE : 0xFF;
      for (qsizetype i = 0; i < text.size(); ++i) {
        if (e == Encoding::Utf16LE)
          qToLittleEndian<quint16>(text[i].unicode(), b + 2 + 2 * i);
        else
          qToBigEndian<quint16>(text[i].unicode(), b + 2 + 2 * i);
      }
      return out;
    }
  }
  return QByteArray();
}

// What the ANSI call hands out of a text read from a Unicode file: the Windows-1252 character
// where there is one, the bare letter for the accented and stroked letters of the European
// alphabets as Windows picks it, else "?".
QString ansi(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
        QChar::isLowSurrogate(text[i + 1].unicode())) {
      ++i;
      out += QLatin1Char('?');
      continue;
    }
    if (cp1252Byte(c) >= 0) {
      out += QChar(c);
      continue;
    }
    QChar fit = QLatin1Char('?');
    static const QString stroked = QStringLiteral("\u0110\u00D0\u0111d\u0126H\u0127h\u0131i"
                                                  "\u0141L\u0142l\u0166T\u0167t");
    const qsizetype k = stroked.indexOf(QChar(c));
    if (k >= 0 && k % 2 == 0) {
      fit = stroked[k + 1];
    } else if (c >= 0x100 && c < 0x180) {
      const QString base = QString(QChar(c)).normalized(QString::NormalizationForm_D);
      if (base.size() > 1 && cp1252Byte(base[0].unicode()) >= 0) fit = base[0];
    }
    out += fit;
  }
  return out;
}

// Reads a regular file; false when there is none or it cannot be read.
bool readFile(const QString& path, QString& text, Encoding& encoding) {
  if (path.isEmpty()) return false;
  const int fd = openFile(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  QByteArray bytes;
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && readAll(fd, bytes);
  ::close(fd);
  if (ok) {
    encoding = encodingOf(bytes);
    text = decode(bytes, encoding);
  }
  return ok;
}

// Rewrites the file from the first changed byte on. Growth is reserved first, so a full disk
// fails before anything is overwritten.
bool rewriteInPlace(int fd, const QByteArray& old, const QByteArray& now) {
  qsizetype same = 0;
  const qsizetype common = qMin(old.size(), now.size());
  while (same < common && old[same] == now[same]) ++same;
  if (now.size() > old.size()) {
    const int r = ::posix_fallocate(fd, old.size(), now.size() - old.size());
    if (r != 0 && r != EOPNOTSUPP && r != EINVAL && r != ENOSYS) return false;
  }
  if (!writeAt(fd, now.constData() + same, now.size() - same, same)) {
    // Best effort: put the old bytes back.
    writeAt(fd, old.constData() + same, old.size() - same, same);
    (void)::ftruncate(fd, old.size());
    return false;
  }
  if (now.size() < old.size() && ::ftruncate(fd, now.size()) != 0) return false;
  return true;
}

QString lineEndOf(const QString& text, const Line& l) {
  return text.mid(l.end, l.next - l.end);
}

// The file's own line end for new lines: that of its first line, CR LF when it has none.
QString fileLineEnd(const QString& text, const Parsed& p) {
  for (const Line& l : p.lines)
    if (l.next > l.end) return lineEndOf(text, l);
  return QStringLiteral("\r\n");
}

QString deleteSection(const QString& text, const Parsed& p, QStringView section) {
  QString out;
  out.reserve(text.size());
  qsizetype from = 0;
  for (const Section& s : p.sections) {
    if (!sameName(s.name, section)) continue;
    const qsizetype start = p.lines[s.header].start;
    const qsizetype stop = p.lines[s.end - 1].next;
    out += QStringView(text).mid(from, start - from);
    from = stop;
  }
  out += QStringView(text).mid(from);
  return out;
}

QString deleteKey(const QString& text, const Parsed& p, QStringView section, QStringView key) {
  const Section* s = findSection(p, section);
  if (!s) return text;
  QString out;
  out.reserve(text.size());
  qsizetype from = 0;
  for (size_t i = s->header + 1; i < s->end; ++i) {
    const Line& l = p.lines[i];
    if (l.kind != Line::Key || !sameName(l.name, key)) continue;
    out += QStringView(text).mid(from, l.start - from);
    from = l.next;
  }
  out += QStringView(text).mid(from);
  return out;
}

QString setKey(const QString& text, const Parsed& p, const QString& section, const QString& key,
               const QString& value) {
  const QString pair = key + QLatin1Char('=') + value;
  const Section* s = findSection(p, section);
  if (!s) {
    const QString eol = fileLineEnd(text, p);
    QString out = text;
    if (!out.isEmpty() && !isLineBreak(out.back())) out += eol;
    return out + QLatin1Char('[') + section + QLatin1Char(']') + eol + pair + eol;
  }
  if (const Line* l = findKey(p, *s, key)) {
    // Keep the line's own spelling of the name and its spacing; replace the value only.
    const qsizetype keep = value.isEmpty() ? l->afterEquals : l->valueStart;
    return text.left(keep) + value + text.mid(l->end);
  }
  size_t last = s->header;
  for (size_t i = s->header + 1; i < s->end; ++i)
    if (p.lines[i].kind != Line::Blank) last = i;
  const Line& l = p.lines[last];
  if (l.next == l.end) {  // the file's last line, without a line break
    const QString eol = fileLineEnd(text, p);
    return text.left(l.end) + eol + pair + eol + text.mid(l.end);
  }
  return text.left(l.next) + pair + lineEndOf(text, l) + text.mid(l.next);
}

bool hasLineBreak(QStringView s) {
  return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

}  // namespace

int getPrivateProfileString(const QString& section, const QString& key, const QString& def,
                            QString& out, int size, const QString& file) {
  out.clear();
  if (size <= 0) return 0;
  QString text;
  Encoding encoding = Encoding::Ansi;
  const bool found = readFile(resolve(file), text, encoding);
  const Parsed p = found ? parse(text) : Parsed();

  if (section.isNull() || key.isNull()) {
    QString list;
    if (section.isNull()) {
      for (const Section& s : p.sections) {
        list += s.name;
        list += QChar(0);
      }
    } else if (const Section* s = findSection(p, trimmedView(cString(section)))) {
      for (size_t i = s->header + 1; i < s->end; ++i)
        if (p.lines[i].kind == Line::Key && !p.lines[i].name.isEmpty()) {
          list += p.lines[i].name;
          list += QChar(0);
        }
    }
    if (encoding != Encoding::Ansi) list = ansi(list);
    out = list.size() + 1 <= size ? list : list.left(qMax(0, size - 2));
    return int(out.size());
  }

  QString value;
  const Section* s = findSection(p, trimmedView(cString(section)));
  const Line* l = s ? findKey(p, *s, trimmedView(cString(key))) : nullptr;
  if (l) {
    QStringView v = cut(QStringView(text).mid(l->valueStart, l->valueEnd - l->valueStart));
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front())
      v = v.mid(1, v.size() - 2);
    value = encoding == Encoding::Ansi ? v.toString() : ansi(v.toString());
  } else {
    value = cString(def);
    while (value.endsWith(QLatin1Char(' '))) value.chop(1);
  }
  out = value.left(size - 1);
  return int(out.size());
}

bool writePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file) {
  if (section.isNull()) return false;
  const QString sec = trimmedView(cString(section)).toString();
  if (hasLineBreak(sec)) return false;
  QString k;
  if (!key.isNull()) {
    k = trimmedView(cString(key)).toString();
    if (hasLineBreak(k) || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('[')) ||
        k.startsWith(QLatin1Char(';')))
      return false;
  }
  QString v;
  if (!value.isNull()) {
    v = cString(value);
    v.remove(QLatin1Char('\r'));
    v.remove(QLatin1Char('\n'));
  }
  const bool deleting = key.isNull() || value.isNull();

  const QString path = resolve(file);
  if (path.isEmpty()) return false;
  const QByteArray name = QFile::encodeName(path);
  bool created = false;
  int fd = -1;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = openFile(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) break;
    // Nothing to delete in a file that is not there.
    if (deleting) return QFileInfo(QFileInfo(path).absolutePath()).isDir();
    fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return false;

  struct stat st;
  QByteArray old;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && readAll(fd, old);
  const Encoding encoding = encodingOf(old);
  const QString text = decode(old, encoding);
  // A file that would not come back byte for byte is left alone rather than damaged.
  if (ok && encode(text, encoding) != completed(old, encoding)) ok = false;
  if (ok) {
    const Parsed p = parse(text);
    QString now;
    if (key.isNull())
      now = deleteSection(text, p, sec);
    else if (value.isNull())
      now = deleteKey(text, p, sec, k);
    else
      now = setKey(text, p, sec, k, v);
    const QByteArray bytes = encode(now, encoding);
    if (bytes != old) ok = rewriteInPlace(fd, old, bytes);
  }
  if (::close(fd) != 0) ok = false;
  if (!ok && created) ::unlink(name.constData());
  return ok;
}

QString setPrivateProfileText(const QString& text, const QString& section, const QString& key,
                              const QString& value) {
  const QString sec = trimmedView(cString(section)).toString();
  const QString k = trimmedView(cString(key)).toString();
  QString v = cString(value);
  v.remove(QLatin1Char('\r'));
  v.remove(QLatin1Char('\n'));
  return setKey(text, parse(text), sec, k, v);
}

bool privateProfileTextHasSection(const QString& text, const QString& section) {
  return findSection(parse(text), trimmedView(cString(section))) != nullptr;
}

}  // namespace platform
