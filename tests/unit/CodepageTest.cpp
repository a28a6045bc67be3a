// Text from the page arrives as UTF-8 and must become well-formed UTF-16 and
// GBK whatever the bytes: a sequence that names no character is one U+FFFD
// ('?' in GBK), never a unit that UTF-16 cannot hold.
#include "platform/Codepage.h"

#include "tests/fixtures/Hex.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kovra {
namespace {

std::string unitsOf(std::u16string_view text) {
    std::string units;
    for (char16_t unit : text) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%s%04X", units.empty() ? "" : " ", static_cast<unsigned>(unit));
        units += buffer;
    }
    return units;
}

TEST(CodepageTest, Utf8DecodesOnlyCharactersInTheirShortestForm) {
    struct Case {
        const char* why;
        std::string_view utf8;
        const char* utf16;
    };
    const Case cases[] = {
        {"ASCII, NUL included", std::string_view("A\0B", 3), "0041 0000 0042"},
        {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "00E9 4E2D D83D DE00"},
        {"the last code point", "\xF4\x8F\xBF\xBF", "DBFF DFFF"},
        {"beyond the last code point", "\xF4\x90\x80\x80", "FFFD FFFD FFFD FFFD"},
        {"a lead byte no character uses", "\xF7\xBF\xBF\xBF", "FFFD FFFD FFFD FFFD"},
        {"an encoded surrogate half", "\xED\xA0\x80", "FFFD FFFD FFFD"},
        {"an overlong slash", "\xC0\xAF", "FFFD FFFD"},
        {"an overlong three-byte form", "\xE0\x80\xAF", "FFFD FFFD FFFD"},
        {"a sequence cut short by the end", "A\xE4\xB8", "0041 FFFD FFFD"},
        {"a stray continuation byte",
         "\x80"
         "A",
         "FFFD 0041"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unitsOf(Codepage::utf8ToUtf16(c.utf8)), c.utf16) << c.why;
}

TEST(CodepageTest, MalformedUtf8BecomesTheDefaultCharacterInGbk) {
    EXPECT_EQ(test::hex(Codepage::utf8ToAnsi("\xE4\xB8\xAD\xED\xA0\x80!")), "D6 D0 3F 3F 3F 21");
    EXPECT_EQ(Codepage::utf16ToUtf8(Codepage::utf8ToUtf16("\xF7\xBF\xBF\xBF")),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
} // namespace kovra
