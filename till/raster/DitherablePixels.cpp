#include "till/raster/DitherablePixels.h"

#include <FreeImage.h>

namespace kovra {

namespace {

// The 8-bit-a-channel copy of an image with 16 bits a channel (alpha kept);
// nullopt for an image that already is standard.
std::optional<Bitmap> standardType(FIBITMAP* image) {
    switch (FreeImage_GetImageType(image)) {
    case FIT_BITMAP:
        return std::nullopt;
    case FIT_UINT16: // a grey palette, each level the high byte of the 16-bit one
        return Bitmap(FreeImage_ConvertTo8Bits(image));
    case FIT_RGB16:
        return Bitmap(FreeImage_ConvertTo24Bits(image));
    case FIT_RGBA16:
        return Bitmap(FreeImage_ConvertTo32Bits(image));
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
    std::optional<Bitmap> converted = standardType(image);
    if (converted && !converted->exists())
        return converted;
    FIBITMAP* standard = converted ? converted->handle() : image;
    if (!FreeImage_IsTransparent(standard))
        return converted;
    return onWhitePaper(standard);
}

} // namespace kovra
