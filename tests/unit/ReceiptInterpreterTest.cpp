/*
 * Feeds hand-written ESC/POS byte streams to previewReceipt and checks the text transcript, the
 * count of bytes it could not interpret and the pictures it returns. Most tests are tables of
 * cases that run through expectTranscripts, which calls the preview afresh for each case, so
 * margins, code pages and stored symbols set by one case are not expected in the next. Streams
 * carry GBK or single-byte text, while the expected transcripts are UTF-8. The last two tests look
 * at the pictures instead: how many pages the cuts make, and whether odd paper widths still give a
 * roll.
 */
#include "till/preview/ReceiptPreview.h"

#include "platform/text/Codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra::preview {
namespace {

// The literals here are UTF-8, but the stream carries Chinese text as GBK, so input goes through
// this conversion and the expected transcript does not.
std::string gbk(std::string_view utf8) {
    return Codepage::toGbk(utf8);
}

// The span covers bytes.size() bytes, so NUL parameters inside a command reach the interpreter
// instead of ending the stream. It only borrows the string, which has to live until the call
// returns.
ReceiptPreview preview(const std::string& bytes, int paperDots = paperDots80mm) {
    return previewReceipt(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                          paperDots);
}

struct TranscriptCase {
    const char* reason;
    std::string bytes;
    std::string transcript;
    // A case that gives no count still asserts something: with the default of 0, the interpreter
    // must have understood the whole stream.
    std::size_t unknownBytes = 0;
};

// The checks are EXPECT, not ASSERT, so one failing case does not hide the ones after it. The
// reason is printed because a stream of control bytes says little in a failure message.
void expectTranscripts(const std::vector<TranscriptCase>& cases, int paperDots = paperDots80mm) {
    for (const TranscriptCase& c : cases) {
        const ReceiptPreview result = preview(c.bytes, paperDots);
        EXPECT_EQ(result.transcript, c.transcript) << c.reason;
        EXPECT_EQ(result.unknownBytes, c.unknownBytes) << c.reason;
    }
}

TEST(ReceiptInterpreterTest, TextLines) {
    using namespace std::string_literals;
    // Streams that hold a NUL need the s suffix, since a plain literal would be cut at its first
    // NUL on conversion to std::string. Literals are split where a hex escape is followed by a
    // letter from a to f, which would otherwise be read as part of the escape. The column cases in
    // numbers: the tab takes b from column 1 to column 8, leaving seven spaces; ESC $ with 0x78 is
    // 120 dots, or column 10 at 12 dots a column. Under FS . the GBK pair BB B6 prints as two
    // PC437 characters.
    expectTranscripts({
        {"LF ends a line", "abc\n", "abc\n"},
        {"CR LF is one line: CR is ignored", "abc\r\ndef\r\n", "abc\ndef\n"},
        {"an empty line", "\n\n", "\n\n"},
        {"trailing spaces are dropped, leading ones kept", "  a  \n", "  a\n"},
        {"GBK text", gbk("欢迎光临") + "\n", "欢迎光临\n"},
        {"GBK and ASCII mixed", gbk("宫保鸡丁 x1 28.00") + "\n", "宫保鸡丁 x1 28.00\n"},
        {"text without a line end stays in the buffer", "abc", "[unprinted abc]\n"},
        {"a lead byte without its trail byte", "\xB0\n", "?\n"},
        {"0x80 and 0xFF are no GBK characters", "\x80\xFF\n", "??\n"},
        {"FS . turns GBK pairs into single bytes of PC437", "\x1C." + gbk("欢") + "\x1C&" + gbk("欢") + "\n",
         "╗╢欢\n"},
        {"NUL is ignored (an empty tag line)", "\0\r\n"s, "\n"},
        {"HT moves to the next tab stop of 8 columns", "a\tb\n", "a       b\n"},
        {"ESC $ moves to an absolute position",
         "a\x1B$\x78\x00"
         "b\n"s,
         "a         b\n"},
        {"ESC @ throws the buffered text away", "abc\x1B@def\n", "def\n"},
    });
}

TEST(ReceiptInterpreterTest, LinesWrapAtTheRightMargin) {
    using namespace std::string_literals;
    const std::string a48(48, 'A');
    // The expected lengths follow from 576 dots of paper and 12 dots for a font A column, which
    // gives 48. Double width and GBK characters take 24 dots, so 24 fit. The left margin 0x60 is
    // 96 dots, or 8 columns, and leaves 40; the printing width 0x78 is 120 dots, or 10 columns, so
    // 48 characters break into four lines of 10 and one of 8.
    expectTranscripts({
        {"48 font A columns on 80 mm", a48 + "BC\n", a48 + "\nBC\n"},
        {"double width halves that", "\x1D!\x10" + a48 + "\n",
         std::string(24, 'A') + "\n" + std::string(24, 'A') + "\n"},
        {"24 GBK characters a line", gbk("一二三四五六七八九十一二三四五六七八九十一二三四五") + "\n",
         "一二三四五六七八九十一二三四五六七八九十一二三四\n五\n"},
        {"a tab to the right margin leaves no room: the next character wraps", "\t\t\t\t\t\tA\n", "\nA\n"},
        {"turned characters take their height across: 24 a line", "\x1BV\x01"s + std::string(25, 'A') + "\n",
         std::string(24, 'A') + "\nA\n"},
        {"a left margin narrows the line", "\x1DL\x60\x00"s + a48 + "\n",
         std::string(40, 'A') + "\n" + std::string(8, 'A') + "\n"},
        {"so does the printing area width", "\x1DW\x78\x00"s + a48 + "\n",
         std::string(10, 'A') + "\n" + std::string(10, 'A') + "\n" + std::string(10, 'A') + "\n" +
             std::string(10, 'A') + "\n" + std::string(8, 'A') + "\n"},
    });
    // The narrow paper has 384 dots, and 384 / 12 gives 32 columns, so 48 characters wrap as 32
    // and 16.
    expectTranscripts(
        {{"32 columns on 58 mm", a48 + "\n", std::string(32, 'A') + "\n" + std::string(16, 'A') + "\n"}},
        paperDots58mm);
}

TEST(ReceiptInterpreterTest, FeedsPrintTheBuffer) {
    // Printing the buffer ends its line in the transcript whatever the feed, so ESC J 0 and ESC d
    // 0 still give one line end. ESC d 3 gives that one and two blank lines, while a dot feed by
    // ESC J adds no blank line. The streams that end in NUL are built with an explicit length of 6
    // so that the last parameter is kept.
    expectTranscripts({
        {"ESC J prints the buffer", "abc\x1BJ\x15", "abc\n"},
        {"ESC J on an empty buffer only feeds", "\x1BJ\x15", ""},
        {"ESC J 0, as after a raster band", std::string("abc\x1BJ\x00", 6), "abc\n"},
        {"ESC d n prints and feeds n lines",
         "abc\x1B"
         "d\x03",
         "abc\n\n\n"},
        {"ESC d 0 prints without a feed",
         std::string("abc\x1B"
                     "d\x00",
                     6),
         "abc\n"},
        {"FF prints like LF", "abc\x0C", "abc\n"},
    });
}

TEST(ReceiptInterpreterTest, MarkersForWhatIsNotText) {
    using namespace std::string_literals;
    // Cuts flush the buffer before their marker, but the drawer pulse does not: ab, the pulse and
    // c come out as the marker followed by abc on one line. A raster header gives its width in
    // bytes and its height in dots, so 2 and 3 mean 16×3 dots and 6 data bytes; mode 3 doubles
    // both sides to 32×6. A control byte inside barcode data shows as a question mark.
    expectTranscripts({
        {"GS V 0: full cut, marked even with no paper to cut off", "\x1DV\x00"s, "[cut]\n"},
        {"a cut prints the buffer first", "a\x1DV\x00"s, "a\n[cut]\n"},
        {"GS V 1: partial cut", "a\n\x1DV\x01"s, "a\n[partial cut]\n"},
        {"GS V 48 and 49 are the digit forms", "a\n\x1DV0a\n\x1DV1", "a\n[cut]\na\n[partial cut]\n"},
        {"GS V 65 n feeds and cuts", "a\n\x1DV\x41\x10", "a\n[cut]\n"},
        {"GS V 66 n feeds and cuts partly", "a\n\x1DV\x42\x10", "a\n[partial cut]\n"},
        {"ESC i and ESC m",
         "a\n\x1Bi"
         "b\n\x1Bm",
         "a\n[cut]\nb\n[partial cut]\n"},
        {"the drawer pulse", "\x1Bp\x00\x19\xFA"s, "[drawer]\n"},
        {"the beep",
         "\x1B"
         "B\x03\x02",
         "[beep]\n"},
        {"the kitchen alert",
         "\x1B"
         "C\x03\x01\x01",
         "[alert]\n"},
        {"a marker does not end the line being built",
         "ab\x1Bp\x00\x19\xFA"
         "c\n"s,
         "[drawer]\nabc\n"},
        {"a raster band", "\x1Dv0\x00\x02\x00\x03\x00"s + std::string(6, '\xFF'), "[image 16×3]\n"},
        {"a raster band at quadruple size", "\x1Dv0\x03\x02\x00\x03\x00"s + std::string(6, '\xFF'),
         "[image 32×6]\n"},
        {"a barcode with its data ended by NUL",
         "\x1Dk\x04"
         "A12\x00"s,
         "[barcode CODE39 A12]\n"},
        {"a barcode with a count",
         "\x1Dk\x49\x03"
         "a\x01"
         "c",
         "[barcode CODE128 a?c (not printed)]\n"},
    });
}

TEST(ReceiptInterpreterTest, SymbolsAndGraphics) {
    using namespace std::string_literals;
    // The length field counts everything after itself, here the three bytes 31 50 30 and the three
    // of ABC, hence 6. Changing the data means changing the length too.
    const std::string storeQr = "\x1D(k\x06\x00\x31\x50\x30"
                                "ABC"s;
    // Printing leaves the stored symbol in place, which is why sending this twice after one store
    // gives two symbols.
    const std::string printQr = "\x1D(k\x03\x00\x31\x51\x30"s;
    // The marker shows the data even when nothing is drawn, and then says so. Some numbers behind
    // the cases: the weighted digit sum of 03600029145 is 58, so the check digit is 2; code set C
    // reads 0C 22 38 4E as 12 34 56 78. 32 characters of 11 modules at 6 dots need 2112 dots, far
    // beyond the paper. At 16 dots a module the paper takes 36 modules, too few for 221 bytes in a
    // QR code. Graphics lengths count their 10 parameter bytes as well: 0x0E is 10 and 4 bytes of
    // picture.
    expectTranscripts({
        {"data a symbology lacks prints nothing",
         "\x1Dk\x41\x0C"
         "03600029145A"s,
         "[barcode UPC-A 03600029145A (not printed)]\n"},
        {"the check digit is printed with the data",
         "\x1Dk\x00"
         "03600029145\x00"s,
         "[barcode UPC-A 036000291452]\n"},
        {"CODE128 code set C takes each byte as two digits", "\x1Dk\x49\x06{C\x0C\x22\x38\x4E"s,
         "[barcode CODE128 12345678]\n"},
        {"a barcode wider than the paper prints nothing", "\x1Dw\x06\x1Dk\x49\x22{B" + std::string(32, 'W'),
         "[barcode CODE128 {B" + std::string(32, 'W') + " (not printed)]\n"},
        {"an unknown symbology shows its data",
         "\x1Dk\x4B\x02"
         "12"s,
         "[barcode 12 (not printed)]\n"},
        {"a stored QR code prints on its print function", storeQr + printQr + printQr,
         "[qr ABC]\n[qr ABC]\n"},
        {"printing with nothing stored prints nothing", printQr, ""},
        {"ESC @ forgets the stored symbol", storeQr + "\x1B@" + printQr, ""},
        {"model 1 is not drawn", "\x1D(k\x04\x00\x31\x41\x31\x00"s + storeQr + printQr,
         "[qr ABC (not printed)]\n"},
        {"a QR code wider than the paper is not printed",
         "\x1D(k\x03\x00\x31\x43\x10"s + "\x1D(k\xE0\x00\x31\x50\x30"s + std::string(221, 'Q') + printQr,
         "[qr " + std::string(221, 'Q') + " (not printed)]\n"},
        {"DataMatrix is drawn with its data in the marker",
         "\x1D(k\x05\x00\x36\x50\x30"
         "DM"s +
             "\x1D(k\x03\x00\x36\x51\x30"s,
         "[datamatrix DM]\n"},
        {"MaxiCode is not drawn",
         "\x1D(k\x05\x00\x32\x50\x30"
         "MC"s +
             "\x1D(k\x03\x00\x32\x51\x30"s,
         "[maxicode MC]\n"},
        {"GS ( L stores a graphic that fn 50 prints",
         "\x1D(L\x0E\x00\x30\x70\x30\x01\x01\x31\x10\x00\x02\x00\xFF\xFF\x81\x81"
         "\x1D(L\x02\x00\x30\x32"s,
         "[image 16×2]\n"},
        {"GS 8 L with its four-byte length, at double size",
         "\x1D"
         "8L\x0B\x00\x00\x00\x30\x70\x30\x02\x02\x31\x08\x00\x01\x00\xFF"
         "\x1D(L\x02\x00\x30\x02"s,
         "[image 16×2]\n"},
        {"NV and download graphics are named",
         "\x1D(L\x06\x00\x30\x45KL\x01\x01"s + "\x1D(L\x06\x00\x30\x55KL\x01\x01"s,
         "[NV graphic KL (not printed)]\n[download graphic KL (not printed)]\n"},
    });
}

TEST(ReceiptInterpreterTest, CodePagesAndCharacterSets) {
    using namespace std::string_literals;
    // FS . comes first because in GBK mode a high byte starts a pair and the code page is not
    // consulted. ESC t alone does not leave GBK: in the mixed case page 0x11 is chosen, the next
    // pair still reads as GBK, and only after FS . does 0x9F become a character of that page.
    expectTranscripts({
        {"single-byte text is PC437 until ESC t", "\x1C.\x82\x9C\n", "é£\n"},
        {"ESC t picks the page", "\x1C.\x1Bt\x13\x82\xD5\n", "é€\n"},
        {"FS & goes back to GBK and FS . to the page",
         "\x1Bt\x11" + gbk("欢") + "\x1C.\x9F\x1C&" + gbk("迎") + "\n", "欢Я迎\n"},
        {"a page the table lacks prints '?'", "\x1C.\x1Bt\x07\xC0\n", "?\n"},
        {"ESC R replaces a dozen ASCII characters", "\x1BR\x02[\\]{|}~#\n", "ÄÖÜäöüß#\n"},
        {"ESC R 0 keeps ASCII", "\x1BR\x00[\n"s, "[\n"},
    });
}

// The commands that print nothing are still known ones, so these cases also expect an unknown
// count of 0. Lengths are worked out from the parameters: ESC & defines 0x41 to 0x42 at 3 bytes a
// column with widths 1 and 2, so 3 and then 6 bytes follow; FS q has two images of 1 by 1 units at
// 8 bytes each; ESC * 33 has 2 columns of 3 bytes. A line feed inside QR data belongs to the data
// and shows as a question mark instead of ending a line.
TEST(ReceiptInterpreterTest, CommandsAreSkippedByTheirLength) {
    using namespace std::string_literals;
    // Each command's parameters hold bytes that would print as text if the
    // command were skipped short.
    expectTranscripts({
        {"status requests", "\x10\x04\x01\x1Dr\x01\x1DI\x41\x10\x05\x02ok\n", "ok\n"},
        {"real-time request DLE DC4 1 m t", "\x10\x14\x01\x00\x05ok\n"s, "ok\n"},
        {"settings with one parameter",
         "\x1Bt\x41\x1BR\x41\x1B{\x41\x1D"
         "b\x41ok\n",
         "ok\n"},
        {"GS ( k: QR code data by its length",
         "\x1D(k\x07\x00\x31\x50\x30QRx\n\x1D(k\x03\x00\x31\x51\x30ok\n"s, "[qr QRx?]\nok\n"},
        {"GS ( L: graphics by its length", "\x1D(L\x04\x00\x30\x45\x41\x41ok\n"s,
         "[NV graphic AA (not printed)]\nok\n"},
        {"GS 8 L: graphics with a four-byte length",
         "\x1D"
         "8L\x02\x00\x00\x00"
         "AAok\n"s,
         "ok\n"},
        {"FS p: NV image", "\x1Cp\x01\x00ok\n"s, "ok\n"},
        {"FS q: two NV images",
         "\x1Cq\x02\x01\x00\x01\x00"
         "AAAAAAAA\x01\x00\x01\x00"
         "BBBBBBBBok\n"s,
         "ok\n"},
        {"ESC D: tab stops ended by NUL",
         "\x1B"
         "D\x41\x42\x00ok\n"s,
         "ok\n"},
        {"ESC &: user characters by their widths",
         "\x1B&\x03\x41\x42\x01"
         "AAA\x02"
         "BBBBBBok\n",
         "ok\n"},
        {"GS *: downloaded image x y 8",
         "\x1D*\x01\x01"
         "AAAAAAAAok\n",
         "ok\n"},
        {"ESC * 33: 3 bytes a column",
         "\x1B*\x21\x02\x00"
         "AAAAAAok\n"s,
         "ok\n"},
        {"ESC ( A: buzzer", "\x1B(A\x04\x00\x30\x41\x41\x41ok\n"s, "ok\n"},
        {"GS C 1: counter",
         "\x1D"
         "C1AAAAAAok\n",
         "ok\n"},
        {"ESC W: print area in page mode",
         "\x1BW"
         "AAAAAAAAok\n",
         "ok\n"},
        {"FS 2: a user-defined GBK character",
         "\x1C"
         "2" +
             std::string(74, 'A') + "ok\n",
         "ok\n"},
    });
}

TEST(ReceiptInterpreterTest, UnknownAndTruncatedCommandsAreCounted) {
    using namespace std::string_literals;
    // An unknown command costs its introducer and the command byte, and reading resumes right
    // after, so whatever follows prints as text, like the 1 after GS v. A command the stream cuts
    // short costs all the bytes left: the raster band asks for 72 × 24 = 1728 bytes and gets 100,
    // which with its 8 header bytes makes 108.
    expectTranscripts({
        {"an unknown ESC command loses two bytes", "\x1B\x99ok\n", "ok\n", 2},
        {"an unknown GS command", "\x1D\x01ok\n", "ok\n", 2},
        {"a stray control byte", "\x01ok\n", "ok\n", 1},
        {"a DLE that starts no real-time command", "\x10ok\n", "ok\n", 1},
        {"GS v with no 0 is no raster command", "\x1Dv1ok\n", "1ok\n", 2},
        {"ESC at the end", "ok\n\x1B", "ok\n", 1},
        {"ESC p cut short", "ok\n\x1Bp\x00"s, "ok\n", 3},
        {"a raster band whose data the stream lacks",
         "ok\n\x1Dv0\x00\x48\x00\x18\x00"s + std::string(100, '\0'), "ok\n", 108},
        {"a raster header cut short", "ok\n\x1Dv0\x00\x48"s, "ok\n", 5},
        {"GS ( k longer than the stream", "ok\n\x1D(k\xFF\xFF\x31"s, "ok\n", 6},
        {"a NUL-ended barcode without its NUL",
         "ok\n\x1Dk\x04"
         "123",
         "ok\n", 6},
    });
}

TEST(ReceiptInterpreterTest, PagesEndAtCuts) {
    struct Case {
        const char* reason;
        std::string bytes;
        // Counts the pieces of paper with something printed on them. Text after the last cut makes
        // a page of its own, but blank feed after it does not.
        std::size_t pages;
    } const cases[] = {
        {"nothing printed", "", 0},
        {"text without a cut is one page", "a\n", 1},
        {"a cut after the text", "a\n\x1BJ\x40\x1Bi", 1},
        {"two receipts and a tail",
         "a\n\x1Bi"
         "b\n\x1Bm"
         "c\n",
         3},
        {"a second cut in the same place cuts off nothing", "a\n\x1Bi\x1Bi", 1},
        {"a cut before anything was fed cuts off nothing",
         "\x1Bi"
         "a\n",
         1},
        {"fed blank paper after the last cut is no page", "a\n\x1Bi\n\n", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preview(c.bytes).pagePngs.size(), c.pages) << c.reason;
}

TEST(ReceiptInterpreterTest, TheWidthIsAPrinterWidth) {
    // Out-of-range widths are clamped to a usable paper, not trusted.
    for (int width : {-5, 0, 1, 1 << 30}) {
        // Even width 1 has to leave room for one character, or the transcript would lose or wrap
        // it, and 1 << 30 must not turn into a picture of that width.
        const ReceiptPreview result = preview("a\n", width);
        EXPECT_EQ(result.transcript, "a\n") << width;
        EXPECT_FALSE(result.rollPng.empty()) << width;
    }
}

} // namespace
} // namespace kovra::preview
