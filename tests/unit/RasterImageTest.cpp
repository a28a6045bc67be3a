/*
 * Checks how a logo sent as Base64 text becomes printer bytes: strict decoding, loading as a
 * bitmap, reduction to one bit per pixel, packing into rows of dots and framing into bands of 24
 * rows. The raster tests draw an image, send it through decoded() and the encoder, and look at the
 * resulting string, often cutting one band's dots out with bandData(). A stream is the two bytes
 * ESC @, then for each band an 8-byte header, the dots and a 3-byte feed command. The logo tests
 * run the same path through a printer session, which has to be open before anything is written to
 * the recording spooler.
 */
#include "till/raster/RasterImage.h"
#include "till/raster/Base64.h"
#include "till/raster/Bitmap.h"
#include "till/raster/LogoPrinter.h"

#include "tests/fixtures/Hex.h"
#include "tests/fixtures/RecordingSpooler.h"
#include "tests/fixtures/TestImages.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::hex;
using test::TestImages;

// The sizes around a band's dots: GS v 0 with its mode, width and height bytes, then ESC J with
// its feed amount. The offsets below rest on both.
constexpr std::size_t headerSize = 8;
constexpr std::size_t imgPrintSize = 3;

// Byte 6, 0x18, is the one parameter the encoder does take from the profile: 24 rows to a band.
// The 0xEE bytes would show up in a header if they were copied.
PrinterProfile rasterProfile() {
    PrinterProfile profile;
    // GS v 0 with bytes the encoder must not copy (3, 4, 5, 7) set to 0xEE.
    profile.img = {0x1D, 0x76, 0x30, 0xEE, 0xEE, 0xEE, 0x18, 0xEE};
    profile.imgPrint = {0x1B, 0x4A, 0x01};
    return profile;
}

bool noPixel(unsigned, unsigned) {
    return false;
}

// Goes through the encoded file and not straight from the drawn bitmap, so the tests see the
// palette and row layout that loading a real PNG or BMP gives.
Bitmap decoded(FIBITMAP* bitmap, TestImages::Format format = TestImages::Format::Png) {
    return Bitmap::decodeBase64Image(TestImages::base64(bitmap, format)).toOneBit();
}

std::string encode(FIBITMAP* bitmap, const PrinterProfile& profile = rasterProfile()) {
    return RasterImage::encodeRaster(profile, decoded(bitmap));
}

// The band data of band `band` of a stream.
std::string bandData(const std::string& stream, std::size_t rowBytes, std::size_t band) {
    // With 1 byte a row a band is 8 + 24 + 3 = 35 bytes, so the dots of band 1 start at 2 + 35 + 8
    // = 45.
    const std::size_t bandSize = headerSize + rowBytes * RasterImage::bandRows + imgPrintSize;
    return stream.substr(2 + band * bandSize + headerSize, rowBytes * RasterImage::bandRows);
}

// Failure is nullopt, while empty text is a success with no bytes, so callers can tell the two
// apart. In "QR==" the R stands for 010001: its top two bits finish the byte and the low 0001 is
// dropped, which gives "A" just as "QQ==" does.
TEST(Base64Test, DecodesOnlyStrictStandardBase64) {
    struct Case {
        // A view with its own length lets the NUL case hand over all 4 characters; built from a
        // plain literal it would end before the NUL and test a text of 3.
        std::string_view text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"", std::string()},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"+/8=", "\xFB\xFF"},
        {"QQ", std::nullopt},                         // shorter than 4
        {"QUJDQ", std::nullopt},                      // not a multiple of 4
        {"Q===", std::nullopt},                       // three '=' is not padding
        {"QQ==QUJD", std::nullopt},                   // padding only at the end
        {"QU=D", std::nullopt},                       // '=' inside
        {"QUJD\nQUJD", std::nullopt},                 // line break
        {"QUJ D", std::nullopt},                      // space
        {"-_8=", std::nullopt},                       // URL-safe alphabet
        {"data:image/png;base64,QUJD", std::nullopt}, // data-URL prefix
        {"QUJDREVG", "ABCDEF"},
        {"QR==", "A"},                                // bits past the last byte are not looked at
        {"QUJ=", "AB"},                               // nor here
        {"====", std::nullopt},                       // padding alone
        {"QUJDRA=A", std::nullopt},                   // '=' in the last group
        {"QUJDRA==\n", std::nullopt},                 // a line break after the padding
        {std::string_view("QUJ\0", 4), std::nullopt}, // NUL
        {"QUJDREVG\xFF", std::nullopt},               // a byte no alphabet has
        {"QUJDREV.", std::nullopt},                   // a bad character in a whole group
        {"QUJDR.==", std::nullopt},                   // and in a padded one
    };
    for (const Case& c : cases)
        EXPECT_EQ(Base64::decode(c.text), c.bytes) << c.text;
}

TEST(Base64Test, EveryByteValueComesBackAtEveryLength) {
    std::string bytes;
    // The counter is an int because a char could not reach 256 to end the loop.
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(value));
    // The lengths leave remainders of 1, 2 and 0 when divided by 3, so two, one and no padding
    // characters all occur, on short and on long input.
    for (std::size_t length : {1u, 2u, 3u, 4u, 255u, 256u}) {
        // Takes the tail, so the short lengths hold the highest values: length 1 is the single
        // byte 0xFF, where a sign slip in the decoder would show. Length 256 holds every value.
        const std::string original = bytes.substr(256 - length);
        EXPECT_EQ(Base64::decode(TestImages::base64Encode(original)), original) << length;
    }
}

TEST(BitmapTest, DecodesPngAndBmpFromBase64) {
    // The decoder is not told the format, so it has to find it from the bytes themselves.
    for (const auto format : {TestImages::Format::Png, TestImages::Format::Bmp}) {
        const Bitmap image =
            Bitmap::decodeBase64Image(TestImages::base64(TestImages::rgb(40, 7, noPixel), format));
        EXPECT_EQ(image.width(), 40u);
        EXPECT_EQ(image.height(), 7u);
    }
}

TEST(BitmapTest, TextThatIsNoImageFileGivesNoImage) {
    const std::string png = TestImages::base64(TestImages::rgb(16, 16, noPixel));
    // The cases fail at different stages. The prefix and the line break are refused as Base64,
    // whereas the encoded sentence and the cut-off file are valid Base64 and fail only as images:
    // 64 characters are 16 whole groups, or 48 bytes of the PNG.
    const std::string cases[] = {
        "",
        "data:image/png;base64," + png,
        png.substr(0, 40) + "\n" + png.substr(40),
        TestImages::base64Encode("not an image at all"),
        png.substr(0, 64), // a cut-off file
    };
    for (const std::string& text : cases) {
        // A failed decode gives a Bitmap without pixels, and toOneBit() has to accept that and
        // pass the emptiness on.
        const Bitmap image = Bitmap::decodeBase64Image(text).toOneBit();
        EXPECT_FALSE(image.hasPixels()) << text.substr(0, 30);
        // No image means no bytes at all, not even the leading ESC @.
        EXPECT_EQ(RasterImage::encodeRaster(rasterProfile(), image), "");
    }
}

// The height is rounded up to whole bands and the width to whole bytes. 384 x 25 needs 2 bands of
// 8 + 48 * 24 + 3 = 1163 bytes, so the stream is 2 + 2326 = 2328 bytes long.
TEST(RasterImageTest, BandsFollowTheImageSize) {
    struct Case {
        unsigned width;
        unsigned height;
        std::size_t bands;
        std::string widthBytes; // header bytes 4 and 5 (xL, xH)
    };
    const Case cases[] = {
        {384, 24, 1, "30 00"},  {576, 24, 1, "48 00"}, {384, 25, 2, "30 00"},
        {384, 30, 2, "30 00"},  {384, 48, 2, "30 00"}, {12, 24, 1, "02 00"}, // padded to whole bytes
        {4, 3, 1, "01 00"},                                                  // narrower than a byte
        {2048, 24, 1, "00 01"},                                              // 256 bytes a row
        {2056, 24, 1, "01 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string stream = encode(TestImages::oneBit(c.width, c.height, noPixel));
        // Adding 7 rounds up: 12 pixels give 19 / 8 = 2 bytes, 4 pixels give 11 / 8 = 1.
        const std::size_t rowBytes = (c.width + 7) / 8;
        const std::size_t bandSize = headerSize + rowBytes * 24 + imgPrintSize;
        // An assertion that stops the test, because substr() below throws when a start lies past
        // the end of the stream.
        ASSERT_EQ(stream.size(), 2 + c.bands * bandSize);
        EXPECT_EQ(hex(stream.substr(0, 2)), "1B 40");
        for (std::size_t band = 0; band < c.bands; ++band) {
            const std::size_t start = 2 + band * bandSize;
            // Mode and high height byte are 00 although the profile holds 0xEE there, and the
            // width is low byte first: 2056 pixels are 257 bytes, sent as 01 01. The height stays
            // 18 00 for a partly filled last band too, since its data is padded to 24 rows.
            EXPECT_EQ(hex(stream.substr(start, headerSize)), "1D 76 30 00 " + c.widthBytes + " 18 00");
            EXPECT_EQ(hex(stream.substr(start + bandSize - imgPrintSize, imgPrintSize)), "1B 4A 01");
        }
    }
}

TEST(RasterImageTest, BandDataForTheStandardWidths) {
    // 384 and 576 are the widths the page sends: 1152 and 1728 bytes a band.
    for (const unsigned width : {384u, 576u}) {
        const std::string stream =
            encode(TestImages::oneBit(width, 24, [](unsigned, unsigned row) { return row == 0; }));
        const std::string data = bandData(stream, width / 8, 0);
        ASSERT_EQ(data.size(), width / 8 * 24);
        // Finding the first byte that is not 0xFF at index width / 8 proves that the black run is
        // exactly one row long: 48 bytes for 384 pixels.
        EXPECT_EQ(data.find_first_not_of('\xFF'), width / 8); // the first row black
        EXPECT_EQ(data.find_first_not_of('\0', width / 8), std::string::npos);
    }
}

TEST(RasterImageTest, RowsRunTopFirstAndTheLastBandIsPaddedBlank) {
    // Black on the top row and on row 24, the first row of the second band.
    const std::string stream =
        encode(TestImages::oneBit(8, 30, [](unsigned, unsigned row) { return row == 0 || row == 24; }));
    // Thirty rows make two bands: rows 0 to 23, then 6 image rows with 18 blank ones after them.
    // At 8 pixels wide each byte is one row.
    const std::string first = bandData(stream, 1, 0);
    const std::string second = bandData(stream, 1, 1);
    EXPECT_EQ(hex(first.substr(0, 2)), "FF 00");
    EXPECT_EQ(first.find_first_not_of('\0', 1), std::string::npos);
    EXPECT_EQ(hex(second.substr(0, 2)), "FF 00");
    // Rows 25 to 29 of the image are white, rows 30 to 47 are the blank padding.
    EXPECT_EQ(second.find_first_not_of('\0', 1), std::string::npos);
}

TEST(RasterImageTest, PixelsPackMostSignificantBitFirstAndEachRowStartsOnAByte) {
    // 12 pixels a row: the last 4 bits of each row's second byte are blank.
    const auto black = [](unsigned column, unsigned row) {
        // Column 11 is bit 3 of the second byte, 0x80 >> 3 = 0x10, so row 0 is 80 10. Column 8
        // opens the second byte, so row 1 is 00 80.
        return (row == 0 && (column == 0 || column == 11)) || (row == 1 && column == 8);
    };
    const std::string data = bandData(encode(TestImages::oneBit(12, 2, black)), 2, 0);
    // The last two bytes belong to row 2, which the image does not have: they are blank padding.
    EXPECT_EQ(hex(data.substr(0, 6)), "80 10 00 80 00 00");
}

TEST(RasterImageTest, NarrowImagePrintsOneBytePerRow) {
    const auto black = [](unsigned column, unsigned row) { return column == row; };
    const std::string data = bandData(encode(TestImages::oneBit(4, 4, black)), 1, 0);
    // The diagonal moves one bit to the right with each row, from 0x80 to 0x10; the fifth byte is
    // padding below the 4-row image.
    EXPECT_EQ(hex(data.substr(0, 5)), "80 40 20 10 00");
}

TEST(RasterImageTest, WideRowsKeepTheirLastPixels) {
    // The last of 2056 columns lands in byte 2055 / 8 = 256, bit 7, hence 0x01. That index does
    // not fit in one byte, so a row counter that narrow would lose the dot.
    const auto lastColumn = [](unsigned column, unsigned) { return column == 2055; };
    const std::string data = bandData(encode(TestImages::oneBit(2056, 1, lastColumn)), 257, 0);
    // Bytes 255 and 256 end row 0; byte 257 already starts row 1 and must be blank.
    EXPECT_EQ(hex(data.substr(255, 3)), "00 01 00");
}

TEST(RasterImageTest, PaletteIndexZeroIsADotWhateverItsColour) {
    // White at index 0 (kept as such by BMP; PNG would store it as grey
    // levels): the all-white image prints as a black negative.
    const Bitmap image = decoded(TestImages::oneBit(16, 1, noPixel, false), TestImages::Format::Bmp);
    const std::string data = bandData(RasterImage::encodeRaster(rasterProfile(), image), 2, 0);
    // Two bytes hold the 16 pixels of the only row. The third is padding and stays 00: the blank
    // rows are added as no dots and do not follow the image's palette.
    EXPECT_EQ(hex(data.substr(0, 3)), "FF FF 00");
}

TEST(RasterImageTest, ColourImagesAreDitheredToBlackDots) {
    // Pure black and pure white leave dithering nothing to spread, so the dots can be foretold
    // exactly.
    const auto black = [](unsigned column, unsigned row) { return row == 0 && column < 8; };
    const Bitmap image = decoded(TestImages::rgb(16, 2, black), TestImages::Format::Bmp);
    EXPECT_EQ(image.bitsPerPixel(), 1u);
    const std::string data = bandData(RasterImage::encodeRaster(rasterProfile(), image), 2, 0);
    // Two rows of two bytes: the left 8 pixels of row 0 are black, everything else is white.
    EXPECT_EQ(hex(data.substr(0, 4)), "FF 00 00 00");
}

TEST(RasterImageTest, PackedRowsHoldTheDotsOfThePixelsOneByOne) {
    // Rows are packed whole from the bitmap's own bytes; reading each pixel's
    // palette index is the reference. Widths that end mid-byte show whether
    // the bits after the last pixel stay blank.
    const auto pattern = [](unsigned column, unsigned row) { return (column * 7 + row * 3) % 5 < 2; };
    // Under one byte, exactly one byte, one pixel over, and a 73-byte row whose last byte holds a
    // single pixel.
    for (const unsigned width : {1u, 7u, 8u, 9u, 577u}) {
        for (const auto format : {TestImages::Format::Png, TestImages::Format::Bmp}) {
            for (const bool blackAtIndexZero : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << width << " pixels wide, format " << static_cast<int>(format)
                             << ", black at index 0: " << blackAtIndexZero);
                const Bitmap image = decoded(TestImages::oneBit(width, 3, pattern, blackAtIndexZero), format);
                ASSERT_EQ(image.bitsPerPixel(), 1u);
                const std::size_t rowBytes = (width + 7) / 8;
                std::string expected(rowBytes * 3, '\0');
                for (unsigned row = 0; row < 3; ++row) {
                    for (unsigned column = 0; column < width; ++column) {
                        // Index 0 is the dot in both palette orders, so the expected bits come
                        // from the index and not from the pattern or the colour.
                        if (image.paletteIndex(column, row) == 0)
                            expected[row * rowBytes + column / 8] |= static_cast<char>(0x80 >> (column % 8));
                    }
                }
                const PackedRows rows = RasterImage::packRows(image);
                EXPECT_EQ(rows.rowBytes, rowBytes);
                // Packing keeps the image's own 3 rows; filling up to 24 happens only when the
                // bands are built.
                EXPECT_EQ(rows.height, 3u);
                EXPECT_EQ(hex(rows.bits), hex(expected));
            }
        }
    }
}

TEST(RasterImageTest, AnAllZeroImgPrintCommandIsStillSent) {
    PrinterProfile profile; // never loaded: every command zero
    const std::string stream = encode(TestImages::oneBit(8, 25, noPixel), profile);
    ASSERT_EQ(stream.size(), 2 + 2 * (8 + 24 + 3));
    // The width is still filled in, 01 00 for one byte a row, but the height byte comes from the
    // profile and so is zero here. The band nevertheless carries 24 rows of data.
    EXPECT_EQ(hex(stream.substr(2, 8)), "00 00 00 00 01 00 00 00");
    // The feed command goes by its fixed length of 3, not by its content; leaving zero bytes out
    // would shift the bands after it.
    EXPECT_EQ(stream.substr(2 + 8 + 24, 3), std::string(3, '\0'));
    EXPECT_EQ(stream.substr(stream.size() - 3), std::string(3, '\0'));
}

// Only the width decides, 384 or 576 pixels, whatever the height or colour depth. Text that does
// not decode is refused as well, so the data-URL case fails despite its fitting width.
TEST(LogoPrinterTest, CheckImageAcceptsOnlyThePaperWidths) {
    EXPECT_TRUE(LogoPrinter::fitsPaperWidth(TestImages::base64(TestImages::rgb(384, 2, noPixel))));
    EXPECT_TRUE(LogoPrinter::fitsPaperWidth(TestImages::base64(TestImages::oneBit(576, 2, noPixel))));
    EXPECT_FALSE(LogoPrinter::fitsPaperWidth(TestImages::base64(TestImages::rgb(385, 2, noPixel))));
    EXPECT_FALSE(LogoPrinter::fitsPaperWidth(""));
    EXPECT_FALSE(LogoPrinter::fitsPaperWidth("data:image/png;base64," +
                                             TestImages::base64(TestImages::rgb(384, 2, noPixel))));
}

TEST(LogoPrinterTest, PackingAndPrintingApartWriteWhatPrintingAtOnceWrites) {
    const std::string logo = TestImages::base64(
        TestImages::oneBit(384, 30, [](unsigned c, unsigned r) { return c < 8 || r == 29; }));
    test::RecordingSpooler spooler;
    PrinterRegistry printers;
    LogoPrinter logos(printers);
    PrinterSession& session = printers.findOrCreateSession("Counter");
    ASSERT_TRUE(session.open(spooler, "Counter"));
    // The session's profile supplies the header and feed bytes, so it has to be set before either
    // print.
    session.profile = rasterProfile();

    const PackedRows rows = LogoPrinter::packLogo(logo);
    EXPECT_TRUE(logos.printPackedLogo("Counter", rows));
    EXPECT_TRUE(logos.printLogo("Counter", logo));
    const auto writes = spooler.writes("Counter");
    // Stops here if a write is missing, since both are indexed next.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], writes[1]);

    // Keeps whatever the refused print writes to stderr out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(logos.printPackedLogo("Elsewhere", LogoPrinter::packLogo("not an image")));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(printers.contains("Elsewhere")) << "no rows: the printer is not even looked up";
}

TEST(LogoPrinterTest, PrintsTheWholeStreamInOneWriteOnAnOpenPrinterOnly) {
    const std::string logo =
        TestImages::base64(TestImages::oneBit(384, 30, [](unsigned c, unsigned) { return c < 8; }));
    test::RecordingSpooler spooler;
    PrinterRegistry printers;
    LogoPrinter logos(printers);

    // This printer is refused only after its session has been looked up, which registers the name.
    // A logo with no rows, by contrast, is refused before the lookup.
    EXPECT_FALSE(logos.printLogo("Counter", logo)) << "not open: nothing written";
    EXPECT_TRUE(spooler.events.empty());
    EXPECT_TRUE(printers.contains("Counter"));

    PrinterSession& session = printers.findOrCreateSession("Counter");
    ASSERT_TRUE(session.open(spooler, "Counter"));
    session.profile = rasterProfile();
    EXPECT_TRUE(logos.printLogo("Counter", logo));
    // "QUJD" is valid Base64 for "ABC", so the refusal comes from the image decoder.
    EXPECT_FALSE(logos.printLogo("Counter", "QUJD")); // not an image: nothing
    const auto writes = spooler.writes("Counter");
    // A single write for the one successful print: two bands, 2328 bytes, not split by band. The
    // refused prints before and after it add nothing.
    ASSERT_EQ(writes.size(), 1u);
    const std::string expected =
        RasterImage::encodeRaster(rasterProfile(), Bitmap::decodeBase64Image(logo).toOneBit());
    EXPECT_EQ(std::string(writes[0].begin(), writes[0].end()), expected);
}

} // namespace
} // namespace kovra
