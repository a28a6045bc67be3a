#pragma once

#include <string>
#include <string_view>

namespace kovra {

// Text conversions. "ANSI" is the tills' system code page, 936 (GBK): text for
// printers and displays is sent in it, and a character it lacks becomes '?',
// its default character.
class Codepage {
public:
    static std::string utf16ToAnsi(std::u16string_view text);
    static std::string utf8ToAnsi(std::string_view text);
    // JSON text in the code page, ready for a JSON reader: as utf8ToAnsi, but
    // a GBK character whose second byte is the backslash byte (0x5C) has it
    // written twice, so that the reader takes it as that one byte rather than
    // as the start of an escape.
    static std::string utf8ToAnsiJson(std::string_view json);
    static std::u16string ansiToUtf16(std::string_view bytes);
    static std::string ansiToUtf8(std::string_view bytes);
    static std::u16string utf8ToUtf16(std::string_view text);
    static std::string utf16ToUtf8(std::u16string_view text);
};

} // namespace kovra
