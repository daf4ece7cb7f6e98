// Text at the Windows boundary: Zelmora keeps UTF-8 inside and hands the
// system UTF-16 through its wide (W) functions, so that paths and settings
// may hold any character, whatever the ANSI code page of the machine.
#pragma once

#include <string>

// UTF-8 to UTF-16. Bytes that are not valid UTF-8 become U+FFFD.
std::wstring WideFromUtf8(const std::string& text);

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(const std::wstring& text);
std::string Utf8FromWide(const wchar_t* text);
