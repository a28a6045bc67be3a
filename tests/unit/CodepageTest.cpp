// Text from the page arrives as UTF-8 and must become well-formed UTF-16 and
// GBK whatever the bytes: a sequence that names no character is one U+FFFD
// ('?' in GBK), never a unit that UTF-16 cannot hold.
#include "platform/text/Codepage.h"

#include "tests/fixtures/Hex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iconv.h>

namespace kovra {
namespace {

// Writes each UTF-16 unit as four upper-case hex digits with single spaces between, so that a NUL,
// a lone surrogate or U+FFFD shows up in a failed comparison. The space depends on what is already
// collected, so empty text gives an empty string. A space, four digits and the terminator take six
// of the eight bytes, and a 16-bit unit cannot need more.
std::string unitsOf(std::u16string_view text) {
    std::string units;
    for (char16_t unit : text) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%s%04X", units.empty() ? "" : " ", static_cast<unsigned>(unit));
        units += buffer;
    }
    return units;
}

// In these cases a rejected sequence gives one U+FFFD for each of its bytes, not one for the
// whole: F4 90 80 80 gives four, and E4 B8 cut off by the end gives two. Valid bytes around it
// still decode.
TEST(CodepageTest, Utf8DecodesOnlyCharactersInTheirShortestForm) {
    struct Case {
        const char* why;
        std::string_view utf8;
        const char* utf16;
    };
    // The NUL case passes its length because a view built from the bare literal would end at the
    // NUL. For a surrogate pair, F0 9F 98 80 is U+1F600; less 10000 that is F600, whose upper ten
    // bits 3D give D83D and lower ten bits 200 give DE00.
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

// ED A0 80 would decode to the surrogate D800, so each of its three bytes becomes 3F while the
// neighbours keep D6 D0 and 21. The second check goes back to UTF-8, where each of the four U+FFFD
// is EF BF BD.
TEST(CodepageTest, MalformedUtf8BecomesTheDefaultCharacterInGbk) {
    EXPECT_EQ(test::hex(Codepage::toGbk("\xE4\xB8\xAD\xED\xA0\x80!")), "D6 D0 3F 3F 3F 21");
    EXPECT_EQ(Codepage::utf16ToUtf8(Codepage::utf8ToUtf16("\xF7\xBF\xBF\xBF")),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CodepageTest, MixedTextBecomesTheSameGbkBytesFromUtf8AndUtf16) {
    struct Case {
        const char* why;
        std::string_view utf8;
        const char* gbk;
        // Null means that the JSON form has the same bytes as the plain one.
        const char* gbkJson; // where it differs: the second byte 5C written twice
    };
    // Only a 5C that is the second byte of a two-byte character is doubled for JSON. 乗 is 81 5C
    // and becomes 81 5C 5C, while the 5C of a real backslash stays single, so the conversion has
    // to know where each character starts.
    const Case cases[] = {
        {"ASCII and CJK runs", "Total 合计 12.50", "54 6F 74 61 6C 20 BA CF BC C6 20 31 32 2E 35 30",
         nullptr},
        {"runs longer than eight bytes", "中文 Chinese 中文",
         "D6 D0 CE C4 20 43 68 69 6E 65 73 65 20 D6 D0 CE C4", nullptr},
        {"a single-byte character beyond ASCII", "€5", "80 35", nullptr},
        {"Latin, kana and punctuation", "café ソ—\u3000", "63 61 66 A8 A6 20 A5 BD A1 AA A1 A1", nullptr},
        {"characters the code page lacks", "😀!\u00A0\uFFFD", "3F 21 3F 3F", nullptr},
        {"malformed sequences between characters", "表\xED\xA0\x80中", "B1 ED 3F 3F 3F D6 D0", nullptr},
        {"a sequence cut short by the end", "\xF0\x9F\x98", "3F 3F 3F", nullptr},
        {"a stray byte",
         "A\xFF"
         "B",
         "41 3F 42", nullptr},
        {"a second byte that is a backslash", "乗\\n", "81 5C 5C 6E", "81 5C 5C 5C 6E"},
        {"an ASCII backslash is left alone", "A\\乗", "41 5C 81 5C", "41 5C 81 5C 5C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(test::hex(Codepage::toGbk(c.utf8)), c.gbk);
        EXPECT_EQ(test::hex(Codepage::utf16ToGbk(Codepage::utf8ToUtf16(c.utf8))), c.gbk);
        EXPECT_EQ(test::hex(Codepage::toGbkJson(c.utf8)), c.gbkJson ? c.gbkJson : c.gbk);
    }
}

// The character's bytes as iconv gives them for the character alone, or '?'.
std::string gbkOfOneCharacter(iconv_t toGbk, char32_t point) {
    // The code point is laid out lowest byte first, as the UTF-32LE descriptor expects on any
    // host: U+4E2D becomes 2D 4E 00 00.
    char input[4] = {static_cast<char>(point & 0xFF), static_cast<char>((point >> 8) & 0xFF),
                     static_cast<char>((point >> 16) & 0xFF), static_cast<char>(point >> 24)};
    char output[16];
    char* in = input;
    char* out = output;
    std::size_t inLeft = sizeof input;
    std::size_t outLeft = sizeof output;
    // A call with null buffers puts the descriptor back in its initial state, so a failed
    // character leaves nothing behind for the next one.
    iconv(toGbk, nullptr, nullptr, nullptr, nullptr);
    // iconv reports a character that the target lacks as an error, which becomes '?' here, the
    // same substitute that the codec is expected to write. Input left unread counts as a failure
    // too.
    if (iconv(toGbk, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return "?";
    // outLeft is the space still free: a two-byte character leaves 14 of 16, so two bytes are
    // returned.
    return std::string(output, sizeof output - outLeft);
}

TEST(CodepageTest, EveryCharacterOfTheBasicPlaneHasTheBytesIconvGivesIt) {
    // iconv_open takes the target encoding first and the source second. It reports failure as -1,
    // not as null.
    const iconv_t toGbk = iconv_open("CP936", "UTF-32LE");
    ASSERT_NE(toGbk, reinterpret_cast<iconv_t>(-1));
    std::size_t mismatches = 0;
    // In a text between other characters, so that a character's bytes cannot
    // run into its neighbours' unnoticed.
    for (char32_t point = 0x80; point < 0x10000; ++point) {
        // Surrogates are halves of a pair and name no character, so there is nothing to ask iconv
        // for.
        if (point >= 0xD800 && point <= 0xDFFF)
            continue;
        const std::u16string text = {u'<', static_cast<char16_t>(point), u'>'};
        const std::string expected = "<" + gbkOfOneCharacter(toGbk, point) + ">";
        // The count goes up only when the bytes differ, because && stops at an equal pair. The
        // first five differing characters are named and the rest only counted, which keeps a
        // broken table from flooding the output; the check after the loop still sees the full
        // number.
        if (Codepage::utf16ToGbk(text) != expected && ++mismatches <= 5)
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(point);
    }
    iconv_close(toGbk);
    EXPECT_EQ(mismatches, 0u);
}

TEST(CodepageTest, AsciiTextWidensUnchanged) {
    EXPECT_EQ(Codepage::gbkToUtf16("127.0.0.1"), u"127.0.0.1");
    EXPECT_EQ(Codepage::gbkToUtf16(std::string_view("A\0B", 3)), std::u16string(u"A\0B", 3));
    // The literal is split because a hex escape takes every hex digit that follows: "\xD0A" would
    // be read as one escape, not as D0 and the letter A.
    EXPECT_EQ(Codepage::gbkToUtf16("\xD6\xD0"
                                   "A"),
              u"中A");
    EXPECT_EQ(Codepage::gbkToUtf8("\xD6\xD0"
                                  "A"),
              "中A");
}

} // namespace
} // namespace kovra
