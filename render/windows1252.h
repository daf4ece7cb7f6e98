// The Windows-1252 code page of the bitmap fonts (byte v draws list base + v)
// and the conversion of UTF-8 texts, such as file paths on Linux, into it.
#pragma once

#include <string>

// The Unicode code point of a Windows-1252 byte; 0 for the five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t Windows1252ToUnicode(unsigned char byte);

// The Windows-1252 byte of a code point, or 0 when the code page lacks it.
unsigned char UnicodeToWindows1252(char32_t codePoint);

// A text for the bitmap fonts. Valid UTF-8 becomes Windows-1252 bytes, with
// '?' for characters the code page lacks; text that is not valid UTF-8 is
// taken to be Windows-1252 already and kept as it is.
std::string TextForBitmapFont(const std::string& text);
