#include "till/raster/DitherablePixels.h"

#include <FreeImage.h>

namespace kovra {

namespace {

// FreeImage's composition over a background, for one channel: the image's
// own level where it is opaque, the paper's where it is transparent, and
// (alpha x level + (255 - alpha) x paper) / 256 between.
BYTE onWhite(unsigned level, unsigned alpha) {
    constexpr unsigned white = 255;
    if (alpha == 0)
        return white;
    if (alpha == 255)
        return static_cast<BYTE>(level);
    return static_cast<BYTE>((alpha * level + (255 - alpha) * white) >> 8);
}

// The grey level FreeImage_Dither gives a colour pixel before it dithers
// (Rec. 709 luma in single precision, rounded), written as FreeImage does so
// that every level comes out the same.
BYTE greyLevel(unsigned red, unsigned green, unsigned blue) {
    return static_cast<BYTE>(0.2126F * red + 0.7152F * green + 0.0722F * blue + 0.5F);
}

struct Rgba8 {
    using Channel = BYTE;
    static constexpr int red = FI_RGBA_RED, green = FI_RGBA_GREEN, blue = FI_RGBA_BLUE, alpha = FI_RGBA_ALPHA;
    static unsigned level(Channel value) { return value; }
};
struct Rgba16 {
    using Channel = WORD;
    static constexpr int red = 0, green = 1, blue = 2, alpha = 3; // the order of FIRGBA16
    // FreeImage cuts 16 bits to their high 8.
    static unsigned level(Channel value) { return value >> 8; }
};

// A picture with alpha as the grey image the dither takes, in one pass:
// 16 bits a channel cut to 8, composed over white, made grey, each step with
// FreeImage's own arithmetic, so that the dots are those of FreeImage's
// steps. FreeImage takes those steps one after another, each into a
// full-size copy (for a 576 x 1000 logo some 5 MB); allocating and releasing
// those pages cost more than the arithmetic on the pixels.
template <typename Pixel>
Bitmap greyOnWhitePaper(FIBITMAP* image) {
    const unsigned width = FreeImage_GetWidth(image);
    const unsigned height = FreeImage_GetHeight(image);
    Bitmap grey(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 8));
    if (!grey.exists())
        return grey;
    for (unsigned row = 0; row < height; ++row) {
        const auto* pixel = reinterpret_cast<const typename Pixel::Channel*>(
            FreeImage_GetScanLine(image, static_cast<int>(row)));
        BYTE* out = FreeImage_GetScanLine(grey.handle(), static_cast<int>(row));
        for (unsigned column = 0; column < width; ++column, pixel += 4) {
            const unsigned alpha = Pixel::level(pixel[Pixel::alpha]);
            out[column] = greyLevel(onWhite(Pixel::level(pixel[Pixel::red]), alpha),
                                    onWhite(Pixel::level(pixel[Pixel::green]), alpha),
                                    onWhite(Pixel::level(pixel[Pixel::blue]), alpha));
        }
    }
    return grey;
}

// The 8-bit-a-channel copy of an image with 16 bits a channel and no alpha;
// nullopt for an image that already is standard.
std::optional<Bitmap> standardType(FIBITMAP* image) {
    switch (FreeImage_GetImageType(image)) {
    case FIT_BITMAP:
        return std::nullopt;
    case FIT_UINT16: // a grey palette, each level the high byte of the 16-bit one
        return Bitmap(FreeImage_ConvertTo8Bits(image));
    case FIT_RGB16:
        return Bitmap(FreeImage_ConvertTo24Bits(image));
    default: // floating point and complex pixels come from no logo format
        return Bitmap();
    }
}

Bitmap onWhitePaper(FIBITMAP* image) {
    // The composition takes 8-bit palettes with a transparency table and
    // 32-bit RGBA; smaller palettes are widened first.
    Bitmap widened;
    const unsigned bitsPerPixel = FreeImage_GetBPP(image);
    if (bitsPerPixel != 8 && bitsPerPixel != 32) {
        widened = Bitmap(FreeImage_ConvertTo8Bits(image));
        if (!widened.exists())
            return Bitmap();
        image = widened.handle();
        if (!FreeImage_IsTransparent(image))
            return widened;
    }
    RGBQUAD white{255, 255, 255, 0};
    return Bitmap(FreeImage_Composite(image, FALSE, &white, nullptr));
}

} // namespace

std::optional<Bitmap> ditherablePixels(FIBITMAP* image) {
    // FreeImage counts a 16-bit RGBA image as transparent whatever its alpha.
    if (FreeImage_GetImageType(image) == FIT_RGBA16)
        return greyOnWhitePaper<Rgba16>(image);
    if (FreeImage_GetImageType(image) == FIT_BITMAP && FreeImage_GetBPP(image) == 32 &&
        FreeImage_IsTransparent(image))
        return greyOnWhitePaper<Rgba8>(image);
    std::optional<Bitmap> converted = standardType(image);
    if (converted && !converted->exists())
        return converted;
    FIBITMAP* standard = converted ? converted->handle() : image;
    if (!FreeImage_IsTransparent(standard))
        return converted;
    return onWhitePaper(standard);
}

} // namespace kovra
