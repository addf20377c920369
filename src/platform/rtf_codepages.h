#pragma once

// Single-byte code pages for the \'hh escapes of RTF files written on other systems.
namespace platform {

// Pseudo code page of fonts with \fcharset2 (Symbol).
inline constexpr int kSymbolCodePage = 2;

bool rtfCodePageSupported(int codePage);
// The character for byte b; unknown code pages read as Windows-1252.
char16_t rtfCodePageChar(int codePage, unsigned char b);
// The code page a \fcharsetN font uses; charset 1 means the document's \ansicpg.
int rtfCodePageForCharset(int charset, int ansiCodePage);

}  // namespace platform
