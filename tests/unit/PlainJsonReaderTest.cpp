/*
 * Runs JSON texts through plainJsonEvents and checks two promises: a text it reads yields the same
 * events as generalJsonEvents, and a text outside its subset yields an empty result. The first
 * test therefore holds no expected events of its own, while the second needs only the refusal. The
 * two tables meet at the limits: 64 nested arrays and nine digits are read, 65 arrays and ten
 * digits are refused.
 */
#include "till/print-task-documents/PlainJsonReader.h"

#include "tests/fixtures/JsonEventLog.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra {
namespace {

using test::generalJsonEvents;
using test::plainJsonEvents;

TEST(PlainJsonReaderTest, ReadsWhatPagesWriteEventForEventAsTheGeneralReader) {
    const std::string cases[] = {
        R"({"printerName":"Counter","ipaddress":"","printerType":2,"printerWidth":48,"contents":[
            {"type":0,"content":"\u001bE\u0001Dine in\u001bE\u0000","remark":7,"paraLen":1,"para":[1]},
            {"type":1,"content":"","remark":1}]})",
        "[\r\n\t {} , [ ] ,{ \"a\" : [ [ ] ] } ]",
        R"([0,-0,7,-7,999999999,-999999999,true,false,null])",
        // Escapes of every kind, and where each falls in an eight-byte word.
        R"(["\"\\\/\b\f\n\r\t", "\u0000\u00e9\u4E2D\uFFFF", "1234567\n", "12345678\n", "123456789\n",
            "123456789012345\\", "1234567890123456\"", "12345678901234567\u001b8"])",
        // Code-page bytes, the GBK backslash pair doubled as the page text
        // reaches the reader.
        "{\"\xD6\xD0\":\"\x81\\\\n\xD6\xD0 \xFF\x80\"}",
        std::string(64, '[') + std::string(64, ']'),
        "\"\"",
        "  17  ",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const auto plain = plainJsonEvents(text);
        // An assertion, because an empty result has no events to compare; it also ends the test at
        // the first refusal.
        ASSERT_TRUE(plain) << "left to the general reader";
        EXPECT_EQ(plain, generalJsonEvents(text));
    }
}

TEST(PlainJsonReaderTest, LeavesAnythingElseToTheGeneralReader) {
    // The texts holding a NUL give their lengths, 5 and 7: built from the bare literal, the first
    // would end at the NUL and be just [1].
    const std::string cases[] = {
        // Valid JSON of rarer kinds.
        "1.5",
        "1e3",
        "-1E-2",
        "1234567890",
        "-2147483648",
        R"("\ud83d\ude00")",
        R"("\udc00")",
        std::string(65, '[') + std::string(65, ']'),
        std::string("[1]\0[", 5),
        std::string("[\"a\0b\"]", 7),
        // Not JSON at all.
        "",
        "  ",
        "01",
        "-",
        "-a",
        "[1,]",
        R"({"a":1,})",
        "[1 2]",
        "{1:2}",
        R"({"a" 1})",
        "[1] x",
        "tru",
        "nul",
        "nan",
        R"("abc)",
        R"("\x")",
        R"("\u12g4")",
        R"("\u12")",
        "\"a\x01\"",
        "\"a\x1e\"",
        "\"a\x1f\"",
        "[",
        "]",
        "{",
        R"({"a":})",
        "[1]]",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_FALSE(plainJsonEvents(text));
    }
}

} // namespace
} // namespace kovra
