#pragma once

#include <string>
#include <string_view>

namespace kovra {

// Text conversions. Text inside the till is UTF-8; printers and displays get
// it in the tills' system code page, 936 (GBK), where a character the code
// page lacks becomes '?', its default character.
class Codepage {
public:
    static std::string toGbk(std::string_view utf8);
    // JSON text in GBK, ready for a JSON reader: as toGbk, but a GBK
    // character whose second byte is the backslash byte (0x5C) has it written
    // twice, so that the reader takes it as that one byte rather than as the
    // start of an escape.
    static std::string toGbkJson(std::string_view utf8Json);
    static std::string gbkToUtf8(std::string_view bytes);

    // UTF-16 forms, for text that arrives in UTF-16.
    static std::string utf16ToGbk(std::u16string_view text);
    static std::u16string gbkToUtf16(std::string_view bytes);
    static std::u16string utf8ToUtf16(std::string_view text);
    static std::string utf16ToUtf8(std::u16string_view text);
};

} // namespace kovra
