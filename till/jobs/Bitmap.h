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

    // The image whose whole file the Base64 text carries, in any format
    // FreeImage recognises from the data; no image when the text is not
    // strict Base64 or the data is not an image FreeImage can load.
    static Bitmap decodeBase64Image(std::string_view base64);

    // The image at one bit per pixel: itself when it already is, else
    // dithered (Floyd-Steinberg), which leaves palette index 0 black. No
    // image when FreeImage cannot dither this kind of bitmap.
    Bitmap toOneBit() &&;

    // Zero for no image.
    unsigned width() const;
    unsigned height() const;
    unsigned bitsPerPixel() const;
    bool hasPixels() const { return width() > 0 && height() > 0; }

    // The palette index of a pixel, rows counted from the top of the image
    // (FreeImage itself stores rows bottom-up).
    unsigned paletteIndex(unsigned column, unsigned rowFromTop) const;

private:
    struct BitmapRelease {
        void operator()(FIBITMAP* bitmap) const;
    };

    std::unique_ptr<FIBITMAP, BitmapRelease> m_bitmap;
};

} // namespace kovra
