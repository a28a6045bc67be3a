// Every pixel layout a shop may upload as its logo prints as the 8-bit grey
// version of the same picture would, or is refused with one line on standard
// error; transparent parts are paper.
#include "till/raster/Bitmap.h"
#include "till/raster/RasterImage.h"

#include "tests/fixtures/TestImages.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>

namespace kovra {
namespace {

using test::TestImages;
using Format = TestImages::Format;

constexpr unsigned width = 96;
constexpr unsigned height = 40;

PrinterProfile rasterProfile() {
    PrinterProfile profile;
    profile.img = {0x1D, 0x76, 0x30, 0x00, 0x00, 0x00, 0x18, 0x00};
    profile.imgPrint = {0x1B, 0x4A, 0x18};
    return profile;
}

// A grey ramp from white to black with a black disc and a white margin: the
// dither has real work, and the margin is what a transparent logo leaves out.
unsigned char gradientWithDisc(unsigned column, unsigned row) {
    if (column < 8 || row < 4)
        return 255;
    const int dx = static_cast<int>(column) - 60;
    const int dy = static_cast<int>(row) - 20;
    if (dx * dx + dy * dy <= 12 * 12)
        return 0;
    return static_cast<unsigned char>(255 - column * 255 / (width - 1));
}

// Pure black and white, for layouts that cannot hold every grey level.
unsigned char inkOnly(unsigned column, unsigned row) {
    return gradientWithDisc(column, row) < 128 ? 0 : 255;
}

using Levels = unsigned char (*)(unsigned, unsigned);

template <typename Pixel>
FIBITMAP* allocate(FREE_IMAGE_TYPE type, unsigned bitsPerPixel, Levels levels,
                   const std::function<Pixel(unsigned char)>& pixelOf) {
    FIBITMAP* bitmap = FreeImage_AllocateT(type, width, height, static_cast<int>(bitsPerPixel));
    for (unsigned row = 0; row < height; ++row) {
        auto* line =
            reinterpret_cast<Pixel*>(FreeImage_GetScanLine(bitmap, static_cast<int>(height - 1 - row)));
        for (unsigned column = 0; column < width; ++column)
            line[column] = pixelOf(levels(column, row));
    }
    return bitmap;
}

FIBITMAP* grey16(Levels levels) {
    return allocate<WORD>(FIT_UINT16, 16, levels, [](unsigned char v) { return static_cast<WORD>(v * 257); });
}

FIBITMAP* rgb16(Levels levels) {
    return allocate<FIRGB16>(FIT_RGB16, 48, levels, [](unsigned char v) {
        const auto w = static_cast<WORD>(v * 257);
        return FIRGB16{w, w, w};
    });
}

// White (paper) pixels fully transparent over black colour: a dither that
// ignored alpha would print them black.
FIBITMAP* rgba16PaperTransparent(Levels levels) {
    return allocate<FIRGBA16>(FIT_RGBA16, 64, levels, [](unsigned char v) {
        const auto w = static_cast<WORD>(v * 257);
        return v == 255 ? FIRGBA16{0, 0, 0, 0} : FIRGBA16{w, w, w, 0xFFFF};
    });
}

FIBITMAP* rgba(Levels levels, bool paperTransparent, BYTE opaque = 0xFF) {
    return allocate<RGBQUAD>(FIT_BITMAP, 32, levels, [=](unsigned char v) {
        if (paperTransparent && v == 255)
            return RGBQUAD{0, 0, 0, 0};
        return RGBQUAD{v, v, v, opaque};
    });
}

FIBITMAP* converted(Levels levels, FIBITMAP* (*conversion)(FIBITMAP*)) {
    FIBITMAP* grey = TestImages::grey(width, height, levels);
    FIBITMAP* result = conversion(grey);
    FreeImage_Unload(grey);
    return result;
}

// An 8-bit palette whose white entry is transparent and, underneath, black.
FIBITMAP* paletteWithTransparentPaper(Levels levels) {
    FIBITMAP* bitmap = TestImages::grey(width, height, levels);
    FreeImage_GetPalette(bitmap)[255] = RGBQUAD{0, 0, 0, 0};
    BYTE table[256];
    std::fill(std::begin(table), std::end(table), 0xFF);
    table[255] = 0;
    FreeImage_SetTransparencyTable(bitmap, table, 256);
    return bitmap;
}

FIBITMAP* oneBit(Levels levels) {
    return TestImages::oneBit(width, height, [levels](unsigned c, unsigned r) { return levels(c, r) == 0; });
}

std::string rasterOf(const std::string& base64) {
    return RasterImage::encodeRaster(rasterProfile(), Bitmap::decodeBase64Image(base64).toOneBit());
}

std::size_t differingDots(const std::string& a, const std::string& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        count += std::popcount(static_cast<unsigned>(static_cast<unsigned char>(a[i] ^ b[i])));
    return count;
}

TEST(LogoImageFormatsTest, EveryPixelLayoutPrintsAsItsEightBitGreyVersion) {
    struct Case {
        const char* name;
        Levels levels;
        std::function<FIBITMAP*(Levels)> make;
        Format format;
        std::size_t allowedDifferingDots; // the dither's own spread; 0 where the grey is exact
    };
    const Case cases[] = {
        {"8-bit grey BMP", gradientWithDisc, [](Levels l) { return TestImages::grey(width, height, l); },
         Format::Bmp, 0},
        {"16-bit grey PNG", gradientWithDisc, grey16, Format::Png, 0},
        {"24-bit RGB PNG", gradientWithDisc, [](Levels l) { return converted(l, FreeImage_ConvertTo24Bits); },
         Format::Png, 0},
        {"16-bit RGB565 BMP", inkOnly, [](Levels l) { return converted(l, FreeImage_ConvertTo16Bits565); },
         Format::Bmp, 0},
        {"32-bit RGBA PNG, opaque", gradientWithDisc, [](Levels l) { return rgba(l, false); }, Format::Png,
         0},
        {"32-bit RGBA PNG, transparent paper", gradientWithDisc, [](Levels l) { return rgba(l, true); },
         Format::Png, 0},
        {"32-bit BMP, unused fourth byte", gradientWithDisc, [](Levels l) { return rgba(l, false, 0); },
         Format::Bmp, 0},
        {"48-bit RGB PNG", gradientWithDisc, rgb16, Format::Png, 0},
        {"64-bit RGBA PNG, transparent paper", gradientWithDisc, rgba16PaperTransparent, Format::Png, 0},
        {"8-bit palette PNG, transparent paper", gradientWithDisc, paletteWithTransparentPaper, Format::Png,
         0},
        {"4-bit palette PNG", inkOnly, [](Levels l) { return converted(l, FreeImage_ConvertTo4Bits); },
         Format::Png, 0},
        {"4-bit palette BMP", inkOnly, [](Levels l) { return converted(l, FreeImage_ConvertTo4Bits); },
         Format::Bmp, 0},
        {"1-bit PNG", inkOnly, oneBit, Format::Png, 0},
        {"grey JPEG", inkOnly, [](Levels l) { return TestImages::grey(width, height, l); }, Format::Jpeg,
         width * height / 50},
        {"colour JPEG", inkOnly, [](Levels l) { return converted(l, FreeImage_ConvertTo24Bits); },
         Format::Jpeg, width * height / 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = rasterOf(TestImages::base64(TestImages::grey(width, height, c.levels)));
        ASSERT_FALSE(expected.empty());
        const std::string actual = rasterOf(TestImages::base64(c.make(c.levels), c.format));
        ASSERT_EQ(actual.size(), expected.size());
        if (c.allowedDifferingDots == 0)
            EXPECT_EQ(actual, expected);
        else
            EXPECT_LE(differingDots(actual, expected), c.allowedDifferingDots);
    }
}

TEST(LogoImageFormatsTest, HalfTransparentInkIsBlendedWithThePaper) {
    // Black at half alpha is mid grey on paper: about half the dots, not all.
    const std::string raster =
        rasterOf(TestImages::base64(allocate<RGBQUAD>(FIT_BITMAP, 32, inkOnly, [](unsigned char) {
            return RGBQUAD{0, 0, 0, 0x80};
        })));
    const std::size_t dots = differingDots(
        raster, rasterOf(TestImages::base64(TestImages::grey(
                    width, height, [](unsigned, unsigned) { return static_cast<unsigned char>(255); }))));
    EXPECT_GT(dots, width * height * 4 / 10);
    EXPECT_LT(dots, width * height * 6 / 10);
}

// Colour at every alpha level, the pixels' own bits varying from one to the
// next (a fixed pseudo-random sequence): every step on the way to the dither
// (16 bits cut to 8, composition over white, colour to grey) shows in the dots.
template <typename Pixel>
FIBITMAP* colourAtEveryAlpha(FREE_IMAGE_TYPE type, unsigned bitsPerPixel) {
    FIBITMAP* bitmap = FreeImage_AllocateT(type, width, height, static_cast<int>(bitsPerPixel));
    std::uint32_t state = 12345;
    for (unsigned row = 0; row < height; ++row) {
        auto* line = reinterpret_cast<Pixel*>(FreeImage_GetScanLine(bitmap, static_cast<int>(row)));
        for (unsigned column = 0; column < width * 4; ++column) {
            state = state * 1664525u + 1013904223u;
            line[column] = static_cast<Pixel>(state >> 16);
        }
    }
    if (type == FIT_BITMAP)
        FreeImage_SetTransparent(bitmap, TRUE);
    return bitmap;
}

// What FreeImage's own steps make of a picture with alpha: 8 bits a channel,
// composed over white, dithered.
std::string freeImageRaster(FIBITMAP* image) {
    FIBITMAP* eightBits = FreeImage_ConvertTo32Bits(image);
    RGBQUAD white{255, 255, 255, 0};
    FIBITMAP* onWhite = FreeImage_Composite(eightBits, FALSE, &white, nullptr);
    FreeImage_Unload(eightBits);
    Bitmap dithered(FreeImage_Dither(onWhite, FID_FS));
    FreeImage_Unload(onWhite);
    return RasterImage::encodeRaster(rasterProfile(), dithered);
}

TEST(LogoImageFormatsTest, PartlyTransparentColourPrintsAsFreeImageComposesIt) {
    struct Case {
        const char* name;
        std::function<FIBITMAP*()> make;
    } const cases[] = {
        {"64-bit RGBA PNG", [] { return colourAtEveryAlpha<WORD>(FIT_RGBA16, 64); }},
        {"32-bit RGBA PNG", [] { return colourAtEveryAlpha<BYTE>(FIT_BITMAP, 32); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FIBITMAP* image = c.make();
        const std::string expected = freeImageRaster(image);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(rasterOf(TestImages::base64(image)), expected);
    }
}

} // namespace
} // namespace kovra
