#pragma once
#include <QByteArray>

class QTextDocument;

// Writes a document as RTF that Windows rich-edit controls, WordPad, LibreOffice and Word
// read: text, paragraphs, line breaks, tabs, bold/italic/underline/strike, font, size,
// colour, alignment and indents. Characters of Windows-1252 become \'hh escapes, all others
// \uN? with "?" as fallback; "\", "{" and "}" are escaped.
//
// Every paragraph ends with \par and platform::readRtf takes a final \par as the end of the
// last paragraph, so write, read, write gives the same bytes and repeated saves never add
// empty paragraphs. The output depends only on the document (fonts and colours are listed
// in order of first use), so it can be compared byte for byte.
namespace platform {

QByteArray writeRtf(const QTextDocument& doc);

}  // namespace platform
