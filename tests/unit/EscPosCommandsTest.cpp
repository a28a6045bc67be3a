/*
 * Checks, byte for byte, the printer commands built from a printer profile or a drawer pulse, and
 * the encoding of ticket text. The profile supplies the command bytes and a call fills in the
 * variable ones. Several calls write those bytes back, so a later call can start from what an
 * earlier one left; table cases therefore get a fresh profile, and the persistence tests reuse one
 * on purpose. Results are either one run of bytes or a list of pieces, which hex() shows in
 * brackets.
 */
#include "till/printer/EscPosCommands.h"
#include "till/printer/DrawerPulse.h"

#include "tests/fixtures/Hex.h"
#include "tests/fixtures/TestProfiles.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::hex;
using test::zoomProfile;

// The keyword decides the third byte of the zoom command, with both directions combined by OR: 10
// | 01 gives 11 for "zoomIn". The match is case-sensitive.
TEST(EscPosCommandsTest, SizeKeywordsSetTheZoomByte) {
    struct Case {
        std::string keyword;
        const char* expected;
        const char* reason;
    } const cases[] = {
        {"zoomIn", "1D 21 11", "double width and height: p1 | p2"},
        {"zoomH", "1D 21 01", "double height: p2"},
        {"zoomW", "1D 21 10", "double width: p1"},
        {"ZoomW", "1D 21 7F", "other letter case: byte left as it was"},
        {"", "1D 21 7F", "empty keyword: byte left as it was"},
    };
    for (const Case& c : cases) {
        PrinterProfile profile = zoomProfile();
        // No keyword produces 7F, so seeing it in the result proves the byte was left alone rather
        // than reset to zero.
        profile.zoom[2] = 0x7F;
        EXPECT_EQ(hex(EscPosCommands::sizeCommand(profile, c.keyword)), c.expected) << c.reason;
        EXPECT_EQ(hex(profile.zoom), c.expected) << "written into the profile: " << c.reason;
    }
}

// An unknown keyword is no error and does not mean normal size. "big" first repeats the 10 left by
// "zoomW", then the 00 that normalSizeCommand wrote.
TEST(EscPosCommandsTest, UnknownKeywordRepeatsTheLastSizeWritten) {
    PrinterProfile profile = zoomProfile();
    EscPosCommands::sizeCommand(profile, "zoomW");
    EXPECT_EQ(hex(EscPosCommands::sizeCommand(profile, "big")), "1D 21 10");
    EXPECT_EQ(hex(EscPosCommands::normalSizeCommand(profile)), "1D 21 00");
    EXPECT_EQ(hex(EscPosCommands::sizeCommand(profile, "big")), "1D 21 00");
}

// The last piece feeds lines x 7 dots, cut to its low 8 bits. Before it come p2 pieces of p1 x 7
// dots, provided p1 is not 0 and p2 is positive as a signed byte; 200 reads as -56 and gives none.
// For the largest line count the product wraps to 7FFFFFF9, whose low byte is F9.
TEST(EscPosCommandsTest, FeedCommands) {
    struct Case {
        Byte p1;
        Byte p2;
        std::int32_t lines;
        const char* expected;
        const char* reason;
    } const cases[] = {
        {0, 0, 3, "[1B 4A 15]", "no pre-feed: 3 x 7 = 21 dots"},
        {0, 5, 3, "[1B 4A 15]", "p1 0 means no pre-feed whatever p2 says"},
        {3, 2, 4, "[1B 4A 15] [1B 4A 15] [1B 4A 1C]", "two pre-feeds of 3 x 7, then 4 x 7"},
        {3, 200, 4, "[1B 4A 1C]", "p2 200 is negative as a signed byte: no pre-feed"},
        {3, 0, 1, "[1B 4A 07]", "p2 0: no pre-feed"},
        {0, 0, 37, "[1B 4A 03]", "37 x 7 = 259 kept to 8 bits"},
        {0, 0, -1, "[1B 4A F9]", "-7 kept to 8 bits"},
        {0, 0, 0x7FFFFFFF, "[1B 4A F9]", "the 32-bit product wraps, it is not undefined"},
        {40, 1, 0, "[1B 4A 18] [1B 4A 00]", "40 x 7 = 280 kept to 8 bits"},
    };
    for (const Case& c : cases) {
        PrinterProfile profile;
        profile.roll = {0x1B, 0x4A, 0x00};
        profile.rollP1 = c.p1;
        profile.rollP2 = c.p2;
        EXPECT_EQ(hex(EscPosCommands::feedCommands(profile, c.lines)), c.expected) << c.reason;
    }
}

// Two lines are 14 dots, 0E, and that amount replaces the third byte of the profile's own command.
TEST(EscPosCommandsTest, FeedAmountStaysInTheProfile) {
    PrinterProfile profile;
    profile.roll = {0x1B, 0x4A, 0x00};
    EscPosCommands::feedCommands(profile, 2);
    EXPECT_EQ(hex(profile.roll), "1B 4A 0E");
}

// Asking for the alternative cut writes cutP into the profile's command. Passing false afterwards
// does not restore the old byte; it sends the command as it now stands, so the order of these
// three calls matters.
TEST(EscPosCommandsTest, AlternativeCutPersists) {
    PrinterProfile profile;
    profile.cut = {0x1D, 0x56, 0x00};
    profile.cutP = 1;
    EXPECT_EQ(hex(EscPosCommands::cutCommand(profile, false)), "1D 56 00");
    EXPECT_EQ(hex(EscPosCommands::cutCommand(profile, true)), "1D 56 01");
    EXPECT_EQ(hex(EscPosCommands::cutCommand(profile, false)), "1D 56 01") << "byte 2 stays p";
}

// A default profile holds zeros, and the commands are still produced at full length. The feed
// fills in its amount as usual, so one line gives 07 after two zero bytes.
TEST(EscPosCommandsTest, UndefinedCommandsAreZeroBytes) {
    PrinterProfile profile;
    EXPECT_EQ(hex(EscPosCommands::cutCommand(profile, true)), "00 00 00");
    EXPECT_EQ(hex(EscPosCommands::feedCommands(profile, 1)), "[00 00 07]");
}

// The parameters live in the DrawerPulse, not in a printer profile. A call without them sends what
// the last call with them stored, or the initial 1, 50, 50 (32 is hexadecimal for 50).
TEST(EscPosCommandsTest, DrawerPulseStartsAsEscP1And50And50AndKeepsParameters) {
    DrawerPulse pulse;
    EXPECT_EQ(hex(EscPosCommands::drawerPulse(pulse)), "1B 70 01 32 32");
    EXPECT_EQ(hex(EscPosCommands::drawerPulse(pulse, 0, 25, 250)), "1B 70 00 19 FA");
    EXPECT_EQ(hex(EscPosCommands::drawerPulse(pulse)), "1B 70 00 19 FA") << "parameters stay";
    EXPECT_EQ(hex(EscPosCommands::drawerPulse(pulse, 256, -1, 0x1234)), "1B 70 00 FF 34") << "low 8 bits";
}

TEST(EscPosCommandsTest, EncodeText) {
    struct Case {
        // A std::string, because one row contains a zero byte: built with an explicit length of 5,
        // it reaches encodeText whole, so the cut after "AB" is the encoder's doing and not the
        // literal's.
        std::string text;
        const char* expected;
        const char* reason;
    } const cases[] = {
        {"AB", "41 42", "ASCII"},
        {"中文", "D6 D0 CE C4", "GBK double bytes"},
        {"a\u0E01b", "61 3F 62", "Thai is not in GBK: '?'"},
        {"\U0001F600", "3F", "a character outside the BMP is one '?'"},
        {std::string("AB\0CD", 5), "41 42", "cut at U+0000"},
        {"", "", "empty"},
        {"x\n", "78 0A", "no line end added, none removed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(EscPosCommands::encodeText(c.text)), c.expected) << c.reason;
}

// The text piece is never empty. A text starting with U+0000 encodes to no bytes and so takes the
// same path as "", giving a single 00 before the line end.
TEST(EscPosCommandsTest, TagLineIsTextThenCrLfAsTwoPieces) {
    EXPECT_EQ(hex(EscPosCommands::tagLine("A1")), "[41 31] [0D 0A]");
    EXPECT_EQ(hex(EscPosCommands::tagLine("")), "[00] [0D 0A]") << "an empty text is one 00";
    EXPECT_EQ(hex(EscPosCommands::tagLine(std::string("\0A", 2))), "[00] [0D 0A]")
        << "a text that encodes to nothing is sent as an empty one";
}

PrinterProfile allCommandsProfile() {
    PrinterProfile profile;
    profile.roll = {0x1B, 0x4A, 0x00};
    profile.cut = {0x1D, 0x56, 0x42};
    // Differs from the 42 in the cut command, so that a cut which wrongly wrote the alternative
    // byte would show.
    profile.cutP = 1;
    profile.zoom = {0x1D, 0x21, 0x00};
    profile.align = {0x1B, 0x61, 0x00};
    // The 07 bytes are markers that the band header must overwrite. A row length of 148
    // hexadecimal goes in low byte first, as 48 01, while the height 18 is kept from the profile.
    profile.img = {0x1D, 0x76, 0x30, 0x07, 0x07, 0x07, 0x18, 0x07};
    profile.imgPrint = {0x1B, 0x4A, 0x18};
    profile.cashdraw = {0x1B, 0x70, 0x00, 0x00, 0x00};
    profile.beep = {0x1B, 0x42, 0x03, 0x02, 0x00};
    return profile;
}

// Every command appended to a buffer that holds an "x" already: a command
// must extend what is there, never replace it.
TEST(EscPosCommandsTest, CommandBytes) {
    using Append = void (*)(Bytes&, PrinterProfile&);
    // A plain function pointer, which lambdas without captures convert to. Every row takes the
    // profile, used or not, so that all fit one table.
    struct Case {
        Append append;
        const char* expected;
        const char* reason;
    } const cases[] = {
        {[](Bytes& out, PrinterProfile&) { out += EscPosCommands::initialise; }, "78 1B 40", "ESC @"},
        {[](Bytes& out, PrinterProfile&) { out += EscPosCommands::lineEnd; }, "78 0D 0A", "CR LF"},
        {[](Bytes& out, PrinterProfile&) { out += EscPosCommands::kitchenAlert; }, "78 1B 43 03 01 01",
         "the kitchen alert ESC C 3 1 1"},
        {[](Bytes& out, PrinterProfile&) { out += EscPosCommands::errorStatusRequest; }, "78 10 04 03",
         "DLE EOT 3: the error status"},
        {[](Bytes& out, PrinterProfile&) { out += EscPosCommands::realTimeStatusRequest(1); }, "78 10 04 01",
         "DLE EOT 1: the printer status"},
        {[](Bytes& out, PrinterProfile&) { out += EscPosCommands::realTimeStatusRequest(0x104); },
         "78 10 04 04", "DLE EOT 4: n kept to 8 bits"},
        {[](Bytes& out, PrinterProfile&) {
             // The length field 06 00 counts the two 30 bytes and the four ID bytes. The zero
             // inside the ID checks that it does not end the command early.
             out += EscPosCommands::processIdRequest({0x30, 0x00, 0xFF, 0x41});
         },
         "78 1D 28 48 06 00 30 30 30 00 FF 41", "GS ( H fn 48: six parameter bytes, the ID as given"},
        {[](Bytes& out, PrinterProfile& p) { EscPosCommands::appendSize(out, p, 0x11); }, "78 1D 21 11",
         "zoom with the size byte given"},
        {[](Bytes& out, PrinterProfile& p) { EscPosCommands::appendAlignment(out, p, 2); }, "78 1B 61 02",
         "alignment with the byte given"},
        {[](Bytes& out, PrinterProfile& p) { EscPosCommands::appendCut(out, p); }, "78 1D 56 42",
         "cut as it stands: no alternative byte written"},
        {[](Bytes& out, PrinterProfile& p) { EscPosCommands::appendCashDrawer(out, p, 0x100, -1, 0x1232); },
         "78 1B 70 00 FF 32", "the profile's drawer command, low 8 bits of m, t1, t2"},
        {[](Bytes& out, PrinterProfile& p) { EscPosCommands::appendBeep(out, p); }, "78 1B 42 03 02 00",
         "beep as the profile has it"},
        {[](Bytes& out, PrinterProfile& p) { EscPosCommands::appendRasterBandHeader(out, p, 0x148); },
         "78 1D 76 30 00 48 01 18 00",
         "band header: m 0 and the row bytes whatever the profile has there, the profile's band height"},
        {[](Bytes& out, PrinterProfile& p) { EscPosCommands::appendRasterBandPrint(out, p); }, "78 1B 4A 18",
         "the profile's band print command"},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so no row sees bytes that an earlier command wrote into the
        // profile.
        PrinterProfile profile = allCommandsProfile();
        Bytes out = "x";
        c.append(out, profile);
        EXPECT_EQ(hex(out), c.expected) << c.reason;
    }
}

// Feeds in steps of at most ten lines, so an amount never exceeds 70 dots (46) and long feeds are
// not cut to 8 bits: 23 lines become 70, 70 and 21 dots. Unlike feedCommands, a p1 of 0 does not
// suppress the pre-feeds, which are then sent with 0 dots.
TEST(EscPosCommandsTest, TaskFeed) {
    struct Case {
        Byte p1;
        Byte p2;
        int lines;
        const char* expected;
        const char* reason;
    } const cases[] = {
        {0, 0, 3, "1B 4A 15", "3 x 7 dots"},
        {0, 0, 23, "1B 4A 46 1B 4A 46 1B 4A 15", "two steps of ten lines (70 dots), then 3 x 7"},
        {0, 0, 20, "1B 4A 46 1B 4A 46", "whole tens: no step for the units"},
        {0, 0, 0, "", "nothing to feed"},
        {0, 2, 1, "1B 4A 00 1B 4A 00 1B 4A 07", "p1 0 still pre-feeds p2 times, by 0 dots"},
        {3, 200, 1, "1B 4A 07", "p2 200 is negative as a signed byte: no pre-feed"},
        {40, 1, 1, "1B 4A 18 1B 4A 07", "40 x 7 = 280 kept to 8 bits"},
    };
    for (const Case& c : cases) {
        PrinterProfile profile;
        profile.roll = {0x1B, 0x4A, 0x00};
        profile.rollP1 = c.p1;
        profile.rollP2 = c.p2;
        Bytes out;
        EscPosCommands::appendTaskFeed(out, profile, c.lines);
        EXPECT_EQ(hex(out), c.expected) << c.reason;
    }
}

// Only the final amount is in dots. The pre-feeds still count lines, so p1 3 gives 21 dots (15)
// twice before the 4 dots asked for.
TEST(EscPosCommandsTest, DotFeedTakesTheAmountAsDots) {
    struct Case {
        Byte p1;
        Byte p2;
        std::int32_t dots;
        const char* expected;
        const char* reason;
    } const cases[] = {
        {0, 0, 3, "[1B 4A 03]", "3 dots, not 3 lines"},
        {3, 2, 4, "[1B 4A 15] [1B 4A 15] [1B 4A 04]", "the same pre-feed as a line feed"},
        {0, 0, 0x1FF, "[1B 4A FF]", "8 bits kept"},
    };
    for (const Case& c : cases) {
        PrinterProfile profile;
        profile.roll = {0x1B, 0x4A, 0x00};
        profile.rollP1 = c.p1;
        profile.rollP2 = c.p2;
        EXPECT_EQ(hex(EscPosCommands::dotFeedCommands(profile, c.dots)), c.expected) << c.reason;
        // The final amount is what remains, not the pre-feed's: after the second case the byte is
        // 04, not 15.
        EXPECT_EQ(profile.roll[2], static_cast<Byte>(c.dots)) << "the amount stays in the profile";
    }
}

} // namespace
} // namespace kovra
