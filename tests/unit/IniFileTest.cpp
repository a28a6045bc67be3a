/*
 * Checks how ini text is parsed and then looked up by section and key, as text or as an integer,
 * and what is returned when nothing usable is found. Two tables hold one rule per row; a loop
 * parses each row's text into a fresh IniFile, so rows cannot influence one another. The last test
 * covers the default value for files, sections, keys and values that are not there.
 */
#include "platform/text/IniFile.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

struct TextCase {
    const char* reason;
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
};

// The last three rows show how the limit of 31 counts. Of 32 Chinese characters 31 remain,
// although each takes 3 bytes. A 7 followed by stray bytes keeps 30 of them. With 29 characters
// and two stray \x80 bytes the limit is reached, so the é behind them is dropped.
const TextCase textCases[] = {
    {"plain key under its section", "[roll]\ncmd=27,74,0\n", "roll", "cmd", "27,74,0"},
    {"section and key names ignore letter case", "[ROLL]\nCmd=1\n", "roll", "cMD", "1"},
    {"blanks around names and value are dropped", "  [ zoom ]  \n  cmd  =  29,33,0  \n", "zoom", "cmd",
     "29,33,0"},
    {"CR LF line ends", "[cut]\r\ncmd=29,86,0\r\n", "cut", "cmd", "29,86,0"},
    {"a value is read up to 31 characters", "[img]\ncmd=0123456789012345678901234567890123456789\n", "img",
     "cmd", "0123456789012345678901234567890"},
    {"the first matching key wins", "[roll]\ncmd=1\ncmd=2\n", "roll", "cmd", "1"},
    {"only the first section of a name is searched", "[roll]\np1=1\n[roll]\ncmd=2\n", "roll", "cmd",
     "<absent>"},
    {"a key of another section is not found", "[cut]\ncmd=1\n[roll]\np1=2\n", "roll", "cmd", "<absent>"},
    {"a comment line is no key", "[roll]\n;cmd=1\n", "roll", "cmd", "<absent>"},
    {"text after a value is part of it", "[roll]\ncmd=27,74,0 ; feed\n", "roll", "cmd", "27,74,0 ; feed"},
    {"a key present with an empty value reads empty", "[roll]\ncmd=\n", "roll", "cmd", ""},
    {"matching quotes around a value are dropped", "[roll]\ncmd=\"27,74,0\"\n", "roll", "cmd", "27,74,0"},
    {"a UTF-8 byte order mark is skipped", "\xEF\xBB\xBF[roll]\ncmd=5\n", "roll", "cmd", "5"},
    {"the limit counts characters, not bytes",
     "[t]\nk=一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二\n", "t", "k",
     "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"},
    {"stray continuation bytes count one character each, so they cannot stretch a value",
     "[t]\nk=7\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94"
     "\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94,66\n",
     "t", "k",
     "7\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94\x94"
     "\x94\x94\x94\x94\x94\x94"},
    {"a character takes only the continuation bytes its lead byte announces",
     "[t]\nk=一二三四五六七八九十一二三四五六七八九十一二三四五六七八九\x80\x80é\n", "t", "k",
     "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九\x80\x80"},
};

TEST(IniFileTest, ReadsTextTheWayTheWindowsProfileFunctionsDo) {
    for (const TextCase& c : textCases) {
        const IniFile file = IniFile::parse(c.file);
        // The default is a text no row holds as a value, so a key that is missing can be told from
        // one that is present but empty, which must read as "".
        EXPECT_EQ(file.text(c.section, c.key, "<absent>"), c.expected) << c.reason;
    }
}

struct IntegerCase {
    const char* value;
    std::int32_t expected;
    const char* reason;
};

// "0x1B" reads 0 because the digits stop at the x. 4294967297 is 2^32 + 1, so wrapping leaves 1.
const IntegerCase integerCases[] = {
    {"16", 16, "decimal"},
    {"-1", -1, "a sign is read"},
    {"+7", 7, "a plus sign too"},
    {"12abc", 12, "digits up to the first other character"},
    {"abc", 0, "no leading digits reads 0"},
    {"0x1B", 0, "hexadecimal is not understood"},
    {"\t 42", 42, "leading blanks skipped"},
    {"4294967297", 1, "overflow wraps modulo 2^32 instead of being undefined"},
};

TEST(IniFileTest, ReadsIntegersAsAtoi) {
    for (const IntegerCase& c : integerCases) {
        const IniFile file = IniFile::parse(std::string("[s]\nk=") + c.value + "\n");
        // No row expects 99, so a 0 for "abc" shows that the value was found and read as 0, not
        // replaced by the default.
        EXPECT_EQ(file.integer("s", "k", 99), c.expected) << c.reason << ": " << c.value;
    }
}

TEST(IniFileTest, AbsentFileSectionKeyOrEmptyValueGiveTheDefault) {
    // Loading a file that does not exist still gives a usable object, which answers every lookup
    // here with the caller's default.
    const IniFile missing = IniFile::load("/nonexistent/kovra/profile.ini");
    EXPECT_EQ(missing.text("roll", "cmd", "x"), "x");
    EXPECT_EQ(missing.integer("roll", "p1", 5), 5);

    // The file system would see this path only up to the NUL, a file that
    // does exist; the path names no file.
    const std::string existing = KOVRA_SOURCE_DIR "/till/resources/dev/58T.ini";
    // The NUL is added as a one-character string because a literal "\0.ini" would end at its first
    // character and add nothing.
    const IniFile cutShort = IniFile::load(existing + std::string(1, '\0') + ".ini");
    EXPECT_EQ(cutShort.text("roll", "cmd", "x"), "x");

    const IniFile file = IniFile::parse("[roll]\np1=\n");
    // Integers differ from text here: an empty value reads as "" through text, but gives the
    // default through integer.
    EXPECT_EQ(file.integer("roll", "p1", 5), 5) << "empty value";
    EXPECT_EQ(file.integer("roll", "p2", 6), 6) << "absent key";
    EXPECT_EQ(file.integer("cut", "p", 7), 7) << "absent section";
}

} // namespace
} // namespace kovra
