#pragma once
#include <QByteArray>

class QTextDocument;

// Reads RTF as Windows rich-edit controls, WordPad, LibreOffice and Word write it: text,
// paragraphs, line breaks, tabs, bold/italic/underline/strike, font, size, colour,
// alignment and indents. Everything else (pictures, objects, style sheets, document
// information, fields' instructions, unknown {\*...} groups) is skipped.
//
// The files come from a shared folder, so any byte sequence is accepted: the group stack is
// iterative with a depth limit, the work is linear in the input, and nothing throws.
// Input that does not start with "{\rtf" is taken as Windows-1252 plain text.
//
// A \par that ends the document closes the last paragraph without opening an empty one, so
// a document written by platform::writeRtf reads back with the same paragraphs.
namespace platform {

// Groups nested deeper than this are skipped as a whole.
inline constexpr int kRtfMaxGroupDepth = 256;

// Replaces the content of doc.
void readRtf(const QByteArray& rtf, QTextDocument* doc);

}  // namespace platform
