#include "till/raster/Bitmap.h"

#include "platform/system/Diagnostics.h"
#include "till/raster/Base64.h"
#include "till/raster/DitherablePixels.h"
#include "till/raster/PrintableImageSize.h"

#include <FreeImage.h>

#include <cstdio>
#include <string>

namespace kovra {

void Bitmap::BitmapRelease::operator()(FIBITMAP* bitmap) const {
    FreeImage_Unload(bitmap);
}

namespace {

struct MemoryRelease {
    void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};

void refuse(const std::string& reason) {
    diagnostic("image", reason);
}

std::string formatName(FREE_IMAGE_FORMAT format) {
    const char* name = FreeImage_GetFormatFromFIF(format);
    return name ? name : "unknown";
}

// The formats a shop's logo comes in. Each of them can report its size
// without decoding its pixels, which is what keeps a hostile header cheap;
// GIF cannot (FreeImage decodes it whole), and icons, TIFF, raw camera and HDR
// formats are no logos.
bool isLogoFormat(FREE_IMAGE_FORMAT format) {
    return format == FIF_PNG || format == FIF_JPEG || format == FIF_BMP;
}

bool sizeIsPrintable(FREE_IMAGE_FORMAT format, FIMEMORY* memory) {
    const Bitmap header(FreeImage_LoadFromMemory(format, memory, FIF_LOAD_NOPIXELS));
    FreeImage_SeekMemory(memory, 0, SEEK_SET);
    if (!header.exists()) {
        refuse("cannot read the header of the " + formatName(format) + " image");
        return false;
    }
    if (!PrintableImageSize::fits(header.width(), header.height())) {
        refuse(std::to_string(header.width()) + "x" + std::to_string(header.height()) +
               " pixels is more than a printer can print (at most " +
               std::to_string(PrintableImageSize::maxWidth) + " wide, " +
               std::to_string(PrintableImageSize::maxHeight) + " high, " +
               std::to_string(PrintableImageSize::maxPixels) + " pixels)");
        return false;
    }
    return true;
}

// The fourth byte of a 32-bit BMP pixel is padding in most files and zero
// throughout; FreeImage still reads it as alpha, which would make the whole
// image transparent, so an alpha channel that is zero everywhere is made
// opaque.
void ignoreUnusedBmpAlpha(FIBITMAP* bitmap) {
    if (FreeImage_GetBPP(bitmap) != 32 || FreeImage_GetImageType(bitmap) != FIT_BITMAP)
        return;
    const unsigned width = FreeImage_GetWidth(bitmap);
    const unsigned height = FreeImage_GetHeight(bitmap);
    for (unsigned row = 0; row < height; ++row) {
        const BYTE* pixels = FreeImage_GetScanLine(bitmap, static_cast<int>(row));
        for (unsigned column = 0; column < width; ++column) {
            if (pixels[column * 4 + FI_RGBA_ALPHA] != 0)
                return;
        }
    }
    for (unsigned row = 0; row < height; ++row) {
        BYTE* pixels = FreeImage_GetScanLine(bitmap, static_cast<int>(row));
        for (unsigned column = 0; column < width; ++column)
            pixels[column * 4 + FI_RGBA_ALPHA] = 0xFF;
    }
}

} // namespace

Bitmap::Bitmap(FIBITMAP* bitmap) : m_bitmap(bitmap) {}

Bitmap::~Bitmap() = default;

Bitmap Bitmap::decodeBase64Image(std::string_view base64) {
    const std::optional<std::string> bytes = Base64::decode(base64);
    if (!bytes) {
        refuse("the image text is not Base64");
        return Bitmap();
    }
    // An empty stream would only be answered "unknown format".
    if (bytes->empty()) {
        refuse("the image text is empty");
        return Bitmap();
    }
    // The stream reads the bytes in place; FreeImage copies the pixels while
    // loading, so the stream and the bytes may go before the bitmap does.
    auto* data = reinterpret_cast<BYTE*>(const_cast<char*>(bytes->data()));
    const std::unique_ptr<FIMEMORY, MemoryRelease> memory(
        FreeImage_OpenMemory(data, static_cast<DWORD>(bytes->size())));
    if (!memory)
        return Bitmap();
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
    if (!isLogoFormat(format)) {
        refuse(format == FIF_UNKNOWN
                   ? "the data is no image file"
                   : "a " + formatName(format) + " image cannot be printed (PNG, JPEG or BMP)");
        return Bitmap();
    }
    if (!sizeIsPrintable(format, memory.get()))
        return Bitmap();
    Bitmap image(FreeImage_LoadFromMemory(format, memory.get(), 0));
    if (!image.hasPixels()) {
        refuse("cannot decode the " + formatName(format) + " image");
        return Bitmap();
    }
    if (format == FIF_BMP)
        ignoreUnusedBmpAlpha(image.m_bitmap.get());
    return image;
}

Bitmap Bitmap::toOneBit() && {
    if (!m_bitmap || bitsPerPixel() == 1)
        return std::move(*this);
    const std::optional<Bitmap> converted = ditherablePixels(m_bitmap.get());
    FIBITMAP* source = converted ? converted->m_bitmap.get() : m_bitmap.get();
    Bitmap oneBit(source ? FreeImage_Dither(source, FID_FS) : nullptr);
    if (!oneBit.exists())
        refuse("cannot reduce a " + std::to_string(bitsPerPixel()) + "-bit image to black and white");
    return oneBit;
}

bool Bitmap::exists() const {
    return m_bitmap != nullptr;
}

unsigned Bitmap::width() const {
    return m_bitmap ? FreeImage_GetWidth(m_bitmap.get()) : 0;
}

unsigned Bitmap::height() const {
    return m_bitmap ? FreeImage_GetHeight(m_bitmap.get()) : 0;
}

unsigned Bitmap::bitsPerPixel() const {
    return m_bitmap ? FreeImage_GetBPP(m_bitmap.get()) : 0;
}

bool Bitmap::hasPixels() const {
    return width() > 0 && height() > 0 && FreeImage_HasPixels(m_bitmap.get());
}

unsigned Bitmap::paletteIndex(unsigned column, unsigned rowFromTop) const {
    BYTE index = 0;
    FreeImage_GetPixelIndex(m_bitmap.get(), column, height() - 1 - rowFromTop, &index);
    return index;
}

const unsigned char* Bitmap::storedRow(unsigned rowFromTop) const {
    return FreeImage_GetScanLine(m_bitmap.get(), static_cast<int>(height() - 1 - rowFromTop));
}

FIBITMAP* Bitmap::handle() const {
    return m_bitmap.get();
}

} // namespace kovra
