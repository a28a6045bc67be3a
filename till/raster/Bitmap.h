#pragma once

#include <memory>
#include <string_view>

// FreeImage's bitmap handle, declared here so that users of Bitmap need not
// see FreeImage's header.
struct FIBITMAP;

namespace kovra {

// An image decoded by FreeImage, or no image. It owns the FreeImage bitmap
// and releases it.
class Bitmap {
public:
    Bitmap() = default;
    // Takes ownership of a bitmap made elsewhere (none when null).
    explicit Bitmap(FIBITMAP* bitmap);
    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;
    ~Bitmap();

    // The image whose whole file the Base64 text carries: a PNG, JPEG or BMP
    // file whose size a printer can print (PrintableImageSize), checked from
    // its header before any pixel is decoded. No image, and one "image:" line
    // on standard error saying why, when the text is not strict Base64, the
    // data is no such image, it is too large or it does not decode.
    static Bitmap decodeBase64Image(std::string_view base64);

    // The image at one bit per pixel: itself when it already is, else
    // dithered (Floyd-Steinberg), which leaves palette index 0 black. Any
    // pixel layout is first brought to one that the dither takes (16 bits a
    // channel become 8, transparent parts become white paper). No image, and
    // one line on standard error, when that is impossible.
    Bitmap toOneBit() &&;

    // False for no image (a bitmap that holds only a header still exists).
    bool exists() const;
    // Zero for no image.
    unsigned width() const;
    unsigned height() const;
    unsigned bitsPerPixel() const;
    bool hasPixels() const;

    // The palette index of a pixel, rows counted from the top of the image
    // (FreeImage itself stores rows bottom-up).
    unsigned paletteIndex(unsigned column, unsigned rowFromTop) const;
    // A row's pixels as FreeImage stores them (for one bit a pixel: packed,
    // leftmost pixel in the high bit, the bit set for palette index 1), rows
    // counted from the top.
    const unsigned char* storedRow(unsigned rowFromTop) const;

    // FreeImage's bitmap, for the conversions of this folder; still owned.
    FIBITMAP* handle() const;

private:
    struct BitmapRelease {
        void operator()(FIBITMAP* bitmap) const;
    };

    std::unique_ptr<FIBITMAP, BitmapRelease> m_bitmap;
};

} // namespace kovra
