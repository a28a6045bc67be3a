/*
 * Checks, dot by dot, what image commands and turned text leave on the paper of the preview.
 * Helpers build band data and the command around it, interpretEscPos() drives a PrintEngine, and
 * the tests compare the engine's roll with the source bits. One test goes through previewReceipt()
 * instead and decodes its PNGs, to show that pages and roll carry the same dots. Raster bands
 * reach the paper at once, while column images are placed like text and need a line end.
 */
#include "till/preview/PrintEngine.h"
#include "till/preview/ReceiptInterpreter.h"
#include "till/preview/ReceiptPreview.h"

#include "tests/fixtures/PngDots.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kovra::preview {
namespace {

// A band of raster data whose every row and column differ, so that a shift,
// a swapped bit order or a wrong row length shows.
std::vector<std::uint8_t> bandData(int bytesPerRow, int rows) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(bytesPerRow) * rows);
    // The column term changes along a row and the row term from one row to the next. With 9 bytes
    // a row, byte 0 is 0x5A and byte 9, right below it, is (333 + 11) ^ 0x5A, cut to 0x02.
    for (std::size_t at = 0; at < data.size(); ++at)
        data[at] = static_cast<std::uint8_t>((at * 37 + at / bytesPerRow * 11) ^ 0x5A);
    return data;
}

// The reference reading of a band: the high bit is the leftmost dot. At 9 bytes a row, dot (10, 1)
// is byte 9 + 1 = 10 under the mask 0x20.
bool sourceDot(const std::vector<std::uint8_t>& data, int bytesPerRow, int x, int y) {
    return (data[static_cast<std::size_t>(y) * bytesPerRow + x / 8] & (0x80 >> (x % 8))) != 0;
}

std::vector<std::uint8_t> rasterCommand(int m, int bytesPerRow, const std::vector<std::uint8_t>& data) {
    // The row count is derived from the data, so the data must hold whole rows; a remainder would
    // follow the command as stray bytes.
    const int rows = static_cast<int>(data.size()) / bytesPerRow;
    // Width in bytes and height in rows both go low byte first: 80 bytes a row is 50 00.
    std::vector<std::uint8_t> bytes = {0x1D,
                                       'v',
                                       '0',
                                       static_cast<std::uint8_t>(m),
                                       static_cast<std::uint8_t>(bytesPerRow & 0xFF),
                                       static_cast<std::uint8_t>(bytesPerRow >> 8),
                                       static_cast<std::uint8_t>(rows & 0xFF),
                                       static_cast<std::uint8_t>(rows >> 8)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

using test::decodePngDots;
using test::PngDots;

TEST(ReceiptInterpreterRasterTest, BandsArePrintedDotForDotAtEachScale) {
    // The mode may be the number or its ASCII digit, so '0' and '3' must act as 0 and 3.
    struct Case {
        int m;
        int scaleX;
        int scaleY;
    } const cases[] = {{0, 1, 1}, {1, 2, 1}, {2, 1, 2}, {3, 2, 2}, {'0', 1, 1}, {'3', 2, 2}};
    const int bytesPerRow = 9; // not a multiple of the paper's byte width
    const std::vector<std::uint8_t> data = bandData(bytesPerRow, 24);
    for (const Case& c : cases) {
        PrintEngine engine(paperDots80mm);
        EXPECT_EQ(interpretEscPos(rasterCommand(c.m, bytesPerRow, data), engine), 0u);
        const PaperRoll& roll = engine.roll();
        // No line feed is sent: the band itself moves the paper by its scaled height.
        ASSERT_EQ(roll.rows(), 24 * c.scaleY) << "m " << c.m;
        int mismatches = 0;
        for (int y = 0; y < roll.rows(); ++y)
            for (int x = 0; x < roll.width(); ++x) {
                const bool inside = x < bytesPerRow * 8 * c.scaleX;
                // Maps a roll dot back to its source by whole division: in mode 3, roll dot (5, 7)
                // comes from source dot (2, 3). Right of the band, past 72 or 144 dots, the paper
                // must be blank.
                const bool expected = inside && sourceDot(data, bytesPerRow, x / c.scaleX, y / c.scaleY);
                mismatches += roll.dot(x, y) != expected;
            }
        EXPECT_EQ(mismatches, 0) << "m " << c.m;
    }
}

TEST(ReceiptInterpreterRasterTest, AlignmentPlacesTheBandAndTheAreaClipsIt) {
    struct Case {
        const char* reason;
        std::vector<std::uint8_t> setup;
        int bytesPerRow;
        int expectedLeft;
        int expectedWidth;
    } const cases[] = {
        {"centred", {0x1B, 'a', 1}, 4, (576 - 32) / 2, 32},
        {"right", {0x1B, 'a', 2}, 4, 576 - 32, 32},
        {"left margin", {0x1D, 'L', 100, 0}, 4, 100, 32},
        {"wider than the paper: cut at its edge", {}, 80, 0, 576},
    };
    for (const Case& c : cases) {
        // Solid black rows, so the first dark dot is the band's left edge and the number of dark
        // dots its printed width. Centred, 32 dots start at (576 - 32) / 2 = 272; 80 bytes are 640
        // dots, of which 576 remain.
        const std::vector<std::uint8_t> data(static_cast<std::size_t>(c.bytesPerRow) * 2, 0xFF);
        std::vector<std::uint8_t> stream = c.setup;
        const std::vector<std::uint8_t> band = rasterCommand(0, c.bytesPerRow, data);
        stream.insert(stream.end(), band.begin(), band.end());
        PrintEngine engine(paperDots80mm);
        interpretEscPos(stream, engine);
        // Stays -1 if nothing was printed, which matches no expected edge.
        int left = -1;
        int width = 0;
        for (int x = 0; x < engine.roll().width(); ++x)
            if (engine.roll().dot(x, 1)) {
                left = left < 0 ? x : left;
                ++width;
            }
        EXPECT_EQ(left, c.expectedLeft) << c.reason;
        EXPECT_EQ(width, c.expectedWidth) << c.reason;
    }
}

TEST(ReceiptInterpreterRasterTest, ThePngsHoldTheRollsDots) {
    // 72 bytes a row is 576 dots, the full paper width, so every dot of a page is compared.
    const std::vector<std::uint8_t> data = bandData(72, 48);
    std::vector<std::uint8_t> stream = rasterCommand(0, 72, data);
    const std::vector<std::uint8_t> cut = {0x1D, 'V', 0};
    stream.insert(stream.end(), cut.begin(), cut.end());
    // A copy is needed, since a vector must not insert a range of its own elements into itself.
    const std::vector<std::uint8_t> onePage = stream;
    stream.insert(stream.end(), onePage.begin(), onePage.end());

    const ReceiptPreview preview = previewReceipt(stream, paperDots80mm);
    ASSERT_EQ(preview.pagePngs.size(), 2u);
    for (const std::string& png : preview.pagePngs) {
        const PngDots page = decodePngDots(png);
        ASSERT_EQ(page.width, 576);
        ASSERT_EQ(page.height, 48);
        int mismatches = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 576; ++x)
                mismatches += page.at(x, y) != sourceDot(data, 72, x, y);
        EXPECT_EQ(mismatches, 0);
    }
    // The roll: both pages with a dashed cut line after each.
    const PngDots roll = decodePngDots(preview.rollPng);
    // Each 48-row page is followed by a cut line one row high, 98 rows in all, so the second page
    // starts at row 49.
    ASSERT_EQ(roll.height, 48 + 1 + 48 + 1);
    EXPECT_EQ(roll.at(0, 47), sourceDot(data, 72, 0, 47));
    EXPECT_TRUE(roll.at(0, 48)) << "the cut line starts with a dash";
    EXPECT_FALSE(roll.at(4, 48)) << "and has gaps";
    EXPECT_EQ(roll.at(5, 49), sourceDot(data, 72, 5, 0)) << "the second page follows the cut line";
}

TEST(ReceiptInterpreterRasterTest, ColumnImagesWaitForTheLineEnd) {
    // ESC * 33: 24-dot columns, the top dot in the first byte's high bit.
    const std::vector<std::uint8_t> stream = {0x1B, '*', 33, 2, 0, 0x80, 0x00, 0x01, 0x00, 0x00, 0x00, '\n'};
    PrintEngine engine(paperDots80mm);
    EXPECT_EQ(interpretEscPos(stream, engine), 0u);
    // Three bytes make one column: 80 00 01 sets the top dot and, by the low bit of the third
    // byte, dot 16 + 7 = 23. The second column is all zero.
    EXPECT_TRUE(engine.roll().dot(0, 0));
    EXPECT_TRUE(engine.roll().dot(0, 23));
    EXPECT_FALSE(engine.roll().dot(1, 0));
    // The image leaves no text in the transcript, only the line end that printed it.
    EXPECT_EQ(engine.transcript().text(), "\n");
}

TEST(ReceiptInterpreterRasterTest, AColumnImageThatDoesNotFitWrapsWhole) {
    // 47 columns of text leave 12 dots; the 24-dot image goes to the next line.
    std::vector<std::uint8_t> stream(47, 'A');
    // 24 columns of 3 bytes each, so 72 data bytes have to follow. The 47 characters of 12 dots
    // take 564 of the 576 dots.
    const std::vector<std::uint8_t> image = {0x1B, '*', 33, 24, 0};
    stream.insert(stream.end(), image.begin(), image.end());
    stream.insert(stream.end(), 24 * 3, 0xFF);
    stream.push_back('\n');
    PrintEngine engine(paperDots80mm);
    EXPECT_EQ(interpretEscPos(stream, engine), 0u);
    // The first line break comes from the wrap and the second from the stream, though only one was
    // sent.
    EXPECT_EQ(engine.transcript().text(), std::string(47, 'A') + "\n\n");
    const int secondLine = PrintMode::defaultLineSpacing;
    EXPECT_TRUE(engine.roll().dot(0, secondLine));
    EXPECT_TRUE(engine.roll().dot(23, secondLine + 23));
    // The image ends after 24 dots, and nothing of it may stay behind or be cut at the paper's
    // edge.
    EXPECT_FALSE(engine.roll().dot(24, secondLine));
}

} // namespace
} // namespace kovra::preview

namespace kovra::preview {
namespace {

// Drops the interpreter's return value, so tests that use this helper judge a stream by its dots
// alone.
std::unique_ptr<PrintEngine> printed(const std::string& bytes) {
    auto engine = std::make_unique<PrintEngine>(paperDots80mm);
    interpretEscPos(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), *engine);
    return engine;
}

// A character cell is 12 dots wide and 24 high. Its dot (0, 0) must reappear at (575, 23) when
// upside down and at (23, 0) when turned.
TEST(ReceiptInterpreterRasterTest, TurnedAndUpsideDownText) {
    using namespace std::string_literals;
    const auto normal = printed("L\n");
    const auto upsideDown = printed("\x1B{\x01L\n"s);
    const auto turned = printed("\x1BV\x01L\n"s);
    int mismatches = 0;
    int inked = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool dot = normal->roll().dot(x, y);
            inked += dot ? 1 : 0;
            // Half round: the character at the right end of the line, upside down.
            mismatches += upsideDown->roll().dot(paperDots80mm - 1 - x, 23 - y) != dot ? 1 : 0;
            // A quarter clockwise: the cell's top row becomes its right column.
            mismatches += turned->roll().dot(23 - y, x) != dot ? 1 : 0;
        }
    // Guards the comparison: three blank rolls would match each other without a single mismatch.
    EXPECT_GT(inked, 20);
    EXPECT_EQ(mismatches, 0);
}

TEST(ReceiptInterpreterRasterTest, BufferedGraphicsPrintAsTheSameBandWould) {
    const int bytesPerRow = 9;
    const int rows = 24;
    const std::vector<std::uint8_t> data = bandData(bytesPerRow, rows);
    for (const int scale : {1, 2}) {
        // GS ( L fn 112: m fn a bx by c xL xH yL yH, then fn 50 prints it.
        const int width = bytesPerRow * 8;
        // Ten parameter bytes precede the dots, so 24 rows of 9 bytes give 10 + 216 = 226, sent as
        // E2 00.
        const std::size_t length = 10 + data.size();
        std::string stream = "\x1D(L";
        // Unlike GS v 0, this command takes its width in dots, 72 and not 9. The high byte of the
        // height can be a fixed 0 because there are only 24 rows.
        for (const int byte : {static_cast<int>(length & 0xFF), static_cast<int>(length >> 8), 48, 112, 48,
                               scale, scale, 49, width & 0xFF, width >> 8, rows, 0})
            stream += static_cast<char>(byte);
        stream.append(data.begin(), data.end());
        // The length of 7 is given because the command contains a NUL, where the string would
        // otherwise end.
        stream += std::string("\x1D(L\x02\x00\x30\x32", 7);
        const auto graphic = printed(stream);
        // Doubling both ways is scale 2, 2 here and mode 3 in the raster command.
        const std::vector<std::uint8_t> band = rasterCommand(scale == 2 ? 3 : 0, bytesPerRow, data);
        const auto raster = printed(std::string(band.begin(), band.end()));
        ASSERT_EQ(graphic->roll().rows(), raster->roll().rows()) << scale;
        int mismatches = 0;
        for (int y = 0; y < raster->roll().rows(); ++y)
            for (int x = 0; x < paperDots80mm; ++x)
                mismatches += graphic->roll().dot(x, y) != raster->roll().dot(x, y) ? 1 : 0;
        EXPECT_EQ(mismatches, 0) << scale;
    }
}

} // namespace
} // namespace kovra::preview
