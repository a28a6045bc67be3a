// A whole receipt as the till builds it, against pictures checked in under
// tests/fixtures/preview/. KOVRA_UPDATE_GOLDEN=1 writes them afresh (the
// stream from the till's own builders, then its transcript and roll); look
// at receipt-80mm.png before checking it in.

#include "till/preview/ReceiptPreview.h"
#include "till/printer/EscPosCommands.h"
#include "till/printer/ProfileDirectory.h"
#include "till/raster/Bitmap.h"
#include "till/raster/RasterImage.h"

#include "tests/fixtures/PngDots.h"
#include "tests/fixtures/TestImages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kovra::preview {
namespace {

// KOVRA_SOURCE_DIR has to be a string literal for this joining to compile. The closing slash lets
// file names be appended directly.
constexpr char goldenDir[] = KOVRA_SOURCE_DIR "/tests/fixtures/preview/";
// This is both the height of the logo and the row where the comparison changes from exact to
// tolerant. That works because the logo is the first thing in the stream and so takes the top rows
// of the roll.
constexpr int logoRows = 72;

bool updatingGoldens() {
    // getenv gives null when the variable is unset, so it is tested before a string is made from
    // it. Values other than 1 do not update.
    const char* update = std::getenv("KOVRA_UPDATE_GOLDEN");
    return update && std::string(update) == "1";
}

// A file that cannot be opened reads as an empty string, which is why the test asserts that the
// stream is not empty.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so a readFile straight
    // afterwards sees the whole content.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void append(std::string& stream, const Bytes& bytes) {
    stream.append(bytes.begin(), bytes.end());
}

void append(std::string& stream, const std::vector<Bytes>& writes) {
    for (const Bytes& bytes : writes)
        append(stream, bytes);
}

// A frame with a diagonal and stripes: a logo whose every band is different.
std::string logoStream(const PrinterProfile& profile) {
    const auto pattern = [](unsigned x, unsigned y) {
        // With integer division the diagonal drops one row every 8 dots and reaches row 71 at x =
        // 575, just crossing the 576 × 72 picture. The stripes are 3 dots on and 3 off in rows 31
        // to 41.
        return x < 3 || x > 572 || y < 3 || y >= logoRows - 3 || (x / 8 == y) ||
               (y > 30 && y < 42 && x % 6 < 3);
    };
    const Bitmap logo =
        Bitmap::decodeBase64Image(test::TestImages::base64(test::TestImages::oneBit(576, logoRows, pattern)))
            .toOneBit();
    return RasterImage::encodeRaster(profile, logo);
}

// The bytes a receipt of the 80 mm model is made of, from the builders the
// till prints with.
std::string receiptStream() {
    PrinterProfile profile = ProfileDirectory(KOVRA_SOURCE_DIR "/till/resources/dev").read("8007M");
    std::string stream = logoStream(profile);
    // Only the third alignment byte changes, to 1 for the greeting and back to 0 for the item
    // lines. The stream copies the bytes, so each change has to come before its append.
    profile.align[2] = 1;
    append(stream, Bytes(profile.align.begin(), profile.align.end()));
    append(stream, EscPosCommands::sizeCommand(profile, "zoomIn"));
    append(stream, EscPosCommands::encodeText("欢迎光临"));
    append(stream, EscPosCommands::normalSizeCommand(profile));
    append(stream, EscPosCommands::feedCommands(profile, 5));
    profile.align[2] = 0;
    append(stream, Bytes(profile.align.begin(), profile.align.end()));
    for (const char* line : {"Table 12          Guests 4", "宫保鸡丁            x1     28.00",
                             "鱼香肉丝 (微辣)     x2     36.00", "------------------------------------",
                             "Total (合计)                64.00"})
        append(stream, EscPosCommands::tagLine(line));
    append(stream, EscPosCommands::sizeCommand(profile, "zoomH"));
    append(stream, EscPosCommands::tagLine("谢谢惠顾 Thank you!"));
    append(stream, EscPosCommands::normalSizeCommand(profile));
    append(stream, EscPosCommands::feedCommands(profile, 6));
    append(stream, EscPosCommands::cutCommand(profile, true));
    // The pulse comes after the cut and puts nothing on the paper, so the receipt still counts as
    // one page.
    DrawerPulse pulse;
    append(stream, EscPosCommands::drawerPulse(pulse, 0, 25, 250));
    return stream;
}

using test::decodePngDots;
using test::PngDots;

TEST(ReceiptPreviewGoldenTest, AReceiptWithLogoAndChineseText) {
    const std::string binPath = std::string(goldenDir) + "receipt-80mm.bin";
    const std::string pngPath = std::string(goldenDir) + "receipt-80mm.png";
    const std::string textPath = std::string(goldenDir) + "receipt-80mm.txt";
    // The builders run only in an updating run. Otherwise the checked-in stream is the input, so a
    // change to the builders does not show here until the files are written afresh.
    if (updatingGoldens())
        writeFile(binPath, receiptStream());
    const std::string stream = readFile(binPath);
    ASSERT_FALSE(stream.empty()) << binPath;
    const ReceiptPreview preview =
        previewReceipt(std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()), 576);
    // The pictures are written before they are read back below, so an updating run compares the
    // preview with itself.
    if (updatingGoldens()) {
        writeFile(pngPath, preview.rollPng);
        writeFile(textPath, preview.transcript);
    }
    EXPECT_EQ(preview.unknownBytes, 0u);
    EXPECT_EQ(preview.transcript, readFile(textPath));
    ASSERT_EQ(preview.pagePngs.size(), 1u);

    const PngDots expected = decodePngDots(readFile(pngPath));
    const PngDots actual = decodePngDots(preview.rollPng);
    // The loops below index both pictures by the expected size, so a difference in size has to end
    // the test first.
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    int logoMismatches = 0;
    int textMismatches = 0;
    int textInk = 0;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const bool differs = actual.at(x, y) != expected.at(x, y);
            (y < logoRows ? logoMismatches : textMismatches) += differs;
            // Ink is counted in the expected picture and below the logo only. The allowance is a
            // fiftieth of it: 5000 inked dots permit 100 differing ones, and fewer than 50 permit
            // none.
            textInk += y >= logoRows && expected.at(x, y);
        }
    EXPECT_EQ(logoMismatches, 0) << "raster bands are exact";
    // Another FreeType may place a glyph's edge dots differently; the text
    // areas allow that much and no more.
    EXPECT_LE(textMismatches, textInk / 50) << "text dots differ from " << pngPath;
}

} // namespace
} // namespace kovra::preview
