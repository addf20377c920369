#pragma once
#include <QByteArray>
#include <QString>

// Windows-1252, the code page of the table files, INI files, the error log and RTF escapes.
// The five bytes without a character (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls
// of the same value, so every byte survives a round trip. A character without a byte
// becomes "?".
namespace platform {

QString fromCp1252(const QByteArray& bytes);
QString fromCp1252(const char* data, qsizetype size);
QByteArray toCp1252(const QString& text);
// The byte for one character, or -1 when the code page has none.
int cp1252Byte(char16_t c);
char16_t cp1252Char(unsigned char b);

}  // namespace platform
