// A logo's header can declare any size; the till must refuse what no printer
// can print before decoding a pixel, and refuse formats that are no logo,
// each time with one line on standard error and the caller's failure value.
#include "till/raster/Bitmap.h"
#include "till/raster/LogoPrinter.h"
#include "till/raster/PrintableImageSize.h"

#include "tests/fixtures/TestImages.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace kovra {
namespace {

using test::TestImages;
using Format = TestImages::Format;

// Sets no dot anywhere: these tests judge sizes and formats, so what the picture shows does not
// matter.
bool noPixel(unsigned, unsigned) {
    return false;
}

// Overwrites `size` bytes in place, highest byte first, and drops whatever lies above them. With
// size 2, 65000 (0xFDE8) becomes FD E8. The string must already reach past at + size, since
// indexing does not grow it.
void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * (size - 1 - i)));
}

void putLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The bitwise CRC-32 that PNG chunks carry: it starts from all ones, takes the lowest bit first
// and inverts the result at the end.
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        // Where char is signed, a byte of 0x80 or more would widen with ones and flip the upper 24
        // bits of crc too; the cast prevents that.
        crc ^= static_cast<unsigned char>(byte);
        // 0 - (crc & 1) is all ones when the bit about to be shifted out is 1 and zero otherwise,
        // so the polynomial is mixed in only for a 1 bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A small real file whose header then claims another size (its pixel data
// no longer matches, which a decoder only finds out after allocating).
std::string pngClaiming(std::uint32_t width, std::uint32_t height) {
    std::string png = TestImages::file(TestImages::oneBit(8, 8, noPixel));
    // The 8-byte signature, IHDR's length and its type take the first 16 bytes, so the width lies
    // at 16 and the height at 20.
    putBigEndian(png, 16, width, 4);
    putBigEndian(png, 20, height, 4);
    // The sum covers the 4 type bytes and 13 data bytes from offset 12, 17 in all. It must be
    // computed after both sizes are written, or the header could be refused for its checksum
    // instead of its size.
    putBigEndian(png, 29, crc32(std::string_view(png).substr(12, 17)), 4); // IHDR's CRC
    return png;
}

std::string jpegClaiming(std::uint32_t width, std::uint32_t height) {
    std::string jpeg = TestImages::file(TestImages::rgb(8, 8, noPixel), Format::Jpeg);
    // After the two marker bytes of a baseline frame come a 2-byte length and a 1-byte precision,
    // so the height is at +5 and the width at +7. Both fields have 2 bytes, which caps a claim at
    // 65535.
    const std::size_t frame = jpeg.find("\xFF\xC0");
    putBigEndian(jpeg, frame + 5, height, 2);
    putBigEndian(jpeg, frame + 7, width, 2);
    return jpeg;
}

std::string bmpClaiming(std::uint32_t width, std::uint32_t height) {
    std::string bmp = TestImages::file(TestImages::rgb(8, 8, noPixel), Format::Bmp);
    // The file header takes 14 bytes and the info header opens with its own 4-byte size, which
    // puts the width at 18 and the height at 22, lowest byte first.
    putLittleEndian(bmp, 18, width);
    putLittleEndian(bmp, 22, height);
    return bmp;
}

// An icon directory with one 32-bit entry whose bitmap header declares
// 6 x 201,326,592 pixels (heights in icons count the mask too).
std::string hugeIcon() {
    // The length 22 is passed because the literal is full of NUL bytes and would otherwise end at
    // the first. The entry gives 0x28 = 40 bytes of data at offset 0x16 = 22, just behind the
    // directory.
    std::string icon("\0\0\1\0\1\0"
                     "\6\0\0\0\1\0\x20\0"
                     "\x28\0\0\0\x16\0\0\0",
                     22);
    std::string header(40, '\0');
    putLittleEndian(header, 0, 40);
    putLittleEndian(header, 4, 6);
    // Twice the picture's height, for picture and mask. At 4 bytes a pixel the picture alone would
    // need 4,831,838,208 bytes, more than 32 bits can count.
    putLittleEndian(header, 8, 2 * 201326592u);
    header[12] = 1;
    header[14] = 32;
    return icon + header;
}

struct Outcome {
    bool image;
    std::string stderrText;
};

// Capturing starts before decoding and ends after toOneBit, so a line written by either step is
// seen. GetCapturedStderr also ends the capture, which lets the next call start its own.
Outcome decode(const std::string& file) {
    testing::internal::CaptureStderr();
    const Bitmap image = Bitmap::decodeBase64Image(TestImages::base64Encode(file)).toOneBit();
    return Outcome{image.hasPixels(), testing::internal::GetCapturedStderr()};
}

// rfind with position 0 can match only at the start, so the first check demands the prefix "image:
// ". The second demands exactly one line end, which fails on silence as well as on a second
// message.
void expectOneImageLine(const std::string& text, std::string_view saying) {
    EXPECT_EQ(text.rfind("image: ", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(saying), std::string::npos) << text;
}

TEST(ImageSizeLimitsTest, HeadersDeclaringMoreThanAPrinterPrintsAreRefusedUndecoded) {
    constexpr std::string_view tooLarge = "more than a printer can print";
    // The last three rows go just past one limit each: width, height and total pixels. The row of
    // 2^31-1 only asks for the common prefix, so any wording of the refusal passes.
    const struct Case {
        const char* name;
        std::string file;
        std::string_view saying;
    } cases[] = {
        {"PNG 65000 x 65000", pngClaiming(65000, 65000), tooLarge},
        {"1-bit PNG 20000 x 20000", pngClaiming(20000, 20000), tooLarge},
        {"PNG 2^31-1 wide", pngClaiming(0x7FFFFFFF, 1), "image: "}, // libpng itself refuses the header
        {"JPEG 65000 x 65000", jpegClaiming(65000, 65000), tooLarge},
        {"BMP 65000 x 65000", bmpClaiming(65000, 65000), tooLarge},
        {"BMP 6 x 201326592", bmpClaiming(6, 201326592), tooLarge},
        {"PNG one dot too wide", pngClaiming(PrintableImageSize::maxWidth + 1, 1), tooLarge},
        {"PNG one row too high", pngClaiming(1, PrintableImageSize::maxHeight + 1), tooLarge},
        {"PNG one row too many pixels", pngClaiming(PrintableImageSize::maxWidth, 1025), tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = decode(c.file);
        EXPECT_FALSE(outcome.image);
        // These files would fail in decoding as well, since their pixel data does not match the
        // header. Only the wording shows that the size was the reason.
        expectOneImageLine(outcome.stderrText, c.saying);
    }
}

TEST(ImageSizeLimitsTest, TheLargestPrintableImagesStillDecode) {
    // The accepted side of the same limits: maxWidth passes with 1024 rows and is refused above
    // with 1025, and 576 x 7281 is 4,193,856 pixels at a common shape.
    const struct Case {
        unsigned width;
        unsigned height;
    } cases[] = {{PrintableImageSize::maxWidth, 1024}, {1, PrintableImageSize::maxHeight}, {576, 7281}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Outcome outcome = decode(TestImages::file(TestImages::oneBit(c.width, c.height, noPixel)));
        EXPECT_TRUE(outcome.image);
        EXPECT_EQ(outcome.stderrText, "");
    }
}

TEST(ImageSizeLimitsTest, OnlyPngJpegAndBmpAreLogos) {
    // The claimed size is huge too, but the line must name the format.
    const Outcome icon = decode(hugeIcon());
    EXPECT_FALSE(icon.image);
    expectOneImageLine(icon.stderrText, "ICO");

    const Outcome gif = decode(TestImages::file(
        TestImages::grey(384, 2, [](unsigned, unsigned) { return static_cast<unsigned char>(0); }),
        Format::Gif));
    EXPECT_FALSE(gif.image);
    expectOneImageLine(gif.stderrText, "GIF");

    const Outcome text = decode("not an image at all");
    EXPECT_FALSE(text.image);
    expectOneImageLine(text.stderrText, "no image");
}

TEST(ImageSizeLimitsTest, CheckImageAnswersForThePrintableFormatsOnly) {
    for (const Format format : {Format::Png, Format::Jpeg, Format::Bmp})
        EXPECT_TRUE(
            LogoPrinter::fitsPaperWidth(TestImages::base64(TestImages::rgb(384, 2, noPixel), format)));
    // The refusals below write to standard error; the capture keeps that out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LogoPrinter::fitsPaperWidth(TestImages::base64(
        TestImages::grey(576, 2, [](unsigned, unsigned) { return static_cast<unsigned char>(0); }),
        Format::Gif)));
    EXPECT_FALSE(LogoPrinter::fitsPaperWidth(TestImages::base64Encode(bmpClaiming(576, 201326592))));
    // The text is dropped on purpose. The call is still needed to end the capture, or the next
    // test could not start one.
    testing::internal::GetCapturedStderr();
}

TEST(ImageSizeLimitsTest, ACutOffFileWithinTheLimitsIsRefusedWithOneLine) {
    const std::string png =
        TestImages::file(TestImages::oneBit(384, 200, [](unsigned c, unsigned) { return c % 3; }));
    // The declared 384 x 200 is within the limits, so the refusal has to come from decoding, and
    // the wording checks that.
    const Outcome outcome = decode(png.substr(0, png.size() / 2));
    EXPECT_FALSE(outcome.image);
    expectOneImageLine(outcome.stderrText, "cannot decode");
}

} // namespace
} // namespace kovra
