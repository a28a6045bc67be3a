#include "till/print-task-documents/TextPadding.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

TEST(TextPaddingTest, PadsCutsAndEndsLines) {
    struct Case {
        std::string_view text;
        int width;
        int alignment;
        std::string_view line;
    };
    const Case cases[] = {
        {"ABCD\n", 10, 1, "   ABCD\n"}, // centred: half the filler before, none after
        {"ABCD\n", 10, 2, "      ABCD\n"},
        {"ABCD\n", 10, -1, "      ABCD\n"}, // any other alignment is right
        {"ABCD\n", 10, 0, "ABCD      \n"},
        {"ABCDE", 10, 1, "  ABCDE\n"},         // odd filler rounds down
        {"ABCD\n\n", 10, 0, "ABCD\n     \n"},  // only one line feed is taken off
        {"ABCDEFGHIJKL", 10, 0, "ABCDEFGHIJ"}, // too long: cut, no line feed
        {"ABCDEFGHIJ", 10, 1, "ABCDEFGHIJ"},   // exactly full: no line feed
        {"ABCDEFGHIJ\n", 10, 1, "ABCDEFGHIJ"},
        {"", 4, 0, "    \n"},
        {"AB", 0, 0, ""},
        {"AB", -3, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextPadding::padText(c.text, c.width, c.alignment), c.line)
            << "'" << c.text << "' width " << c.width << " alignment " << c.alignment;
}

TEST(TextPaddingTest, NoLineIsWiderThanTheWidestPaper) {
    const std::string widest = "AB" + std::string(TextPadding::maxLineWidth - 2, ' ') + "\n";
    EXPECT_EQ(TextPadding::padText("AB", TextPadding::maxLineWidth, 0), widest);
    EXPECT_EQ(TextPadding::padText("AB", TextPadding::maxLineWidth + 1, 0), widest);
    EXPECT_EQ(TextPadding::padText("AB", 2147483647, 0), widest);
    EXPECT_EQ(TextPadding::padText(std::string(1000, 'x'), 2147483647, 1), std::string(576, 'x'));
}

} // namespace
} // namespace kovra
