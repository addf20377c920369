/*
 * Converts between Windows-1252 bytes and UTF-16. Bytes outside 0x80..0x9F equal their Latin-1
 * code points, and the 32 bytes inside that range are looked up in kHigh in both directions.
 */
#include "platform/cp1252.h"

#include <array>

namespace platform {
namespace {
// 0x80..0x9F; the rest equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};
}  // namespace

char16_t cp1252Char(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) return kHigh[b - 0x80];
  return char16_t(b);
}

int cp1252Byte(char16_t c) {
  // Everything else is searched in kHigh. U+0081 sits at index 1 and comes back as byte 0x81.
  // U+0080 has no entry and gives -1.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  return -1;
}

QString fromCp1252(const char* data, qsizetype size) {
  // The result has exactly one UTF-16 unit per byte, so its length equals size.
  QString s(size, Qt::Uninitialized);
  QChar* out = s.data();
  for (qsizetype i = 0; i < size; ++i) out[i] = QChar(cp1252Char(static_cast<unsigned char>(data[i])));
  return s;
}

QString fromCp1252(const QByteArray& bytes) { return fromCp1252(bytes.constData(), bytes.size()); }

QByteArray toCp1252(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  const QChar* p = text.constData();
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char16_t c = p[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode())) {
      ++i;  // one character outside the BMP, one "?"
      out.append('?');
      continue;
    }
    int b = cp1252Byte(c);
    // An unpaired surrogate or any other character without a byte becomes "?".
    out.append(b < 0 ? '?' : char(b));
  }
  return out;
}

}  // namespace platform
