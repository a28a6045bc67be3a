/*
 * Computes one synthetic picture from pixel coordinates alone and encodes it in memory as a PNG,
 * in two layouts: 24-bit colour through FreeImage and 16-bit grey with alpha through libpng. Both
 * layouts take their brightness from the same shading function, and the grey one adds an opacity
 * that fades at the borders. Either file can then be turned into Base64 text. No state is kept
 * between calls.
 */
#include "bench/BenchLogo.h"

#include <FreeImage.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace kovra::bench {

namespace {

constexpr unsigned logoWidth = 576;
constexpr unsigned logoHeight = 1000;

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
struct MemoryDeleter {
    void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};

// A grey level between 0 and 1 at (x, y): a diagonal gradient, two soft
// discs, ripples and a little deterministic grain.
double shade(unsigned x, unsigned y) {
    const double u = x / double(logoWidth);
    const double v = y / double(logoHeight);
    // Runs from 0.15 in the top left corner to just under 0.85 in the bottom right one.
    double level = 0.15 + 0.7 * (0.6 * u + 0.4 * v);
    // The factor 0.6 shrinks vertical distances, so in pixels each disc is an oval about 2.9 times
    // as tall as it is wide. The first darkens the picture, the second lightens it.
    const double disc1 = std::hypot(u - 0.3, (v - 0.25) * 0.6);
    const double disc2 = std::hypot(u - 0.7, (v - 0.7) * 0.6);
    level -= 0.45 * std::exp(-disc1 * disc1 * 40.0);
    level += 0.35 * std::exp(-disc2 * disc2 * 25.0);
    level += 0.08 * std::sin(u * 40.0 + v * 17.0) * std::cos(v * 23.0);
    const std::uint32_t hash = (x * 73856093u) ^ (y * 19349663u);
    // Six bits of the hash, 0 to 63, move the level by -0.03 up to about +0.029. The unsigned
    // products above may wrap, which is well defined and gives the same grain each time.
    level += ((hash >> 7) % 64) / 64.0 * 0.06 - 0.03;
    return std::clamp(level, 0.0, 1.0);
}

// Expects a level from 0 to 1, as a larger one would not fit the byte. 0.5 gives 127.5, which
// rounds to 128.
BYTE channel(double level) {
    return static_cast<BYTE>(std::lround(level * 255.0));
}

// Opaque in the middle, fading to fully transparent at the edges, so that
// every alpha value occurs.
double opacity(unsigned x, unsigned y) {
    // The distance to the nearest border in pixels, over 96: 0 on the border itself, 0.5 at 48
    // pixels in, and cut to 1 from 96 on.
    const double edge = std::min({x, y, logoWidth - 1 - x, logoHeight - 1 - y}) / 96.0;
    return std::clamp(edge, 0.0, 1.0);
}

// libpng hands over the file piece by piece; the io pointer is the string given to
// png_set_write_fn.
void appendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Needed although it does nothing: given a null callback, libpng would use its own flush, which
// takes the io pointer for a FILE.
void flushNothing(png_structp) {}

// Big-endian 16-bit grey and alpha, as a PNG row holds them.
std::vector<png_byte> greyAlpha16Row(unsigned y) {
    std::vector<png_byte> row(logoWidth * 4);
    for (unsigned x = 0; x < logoWidth; ++x) {
        const auto grey = static_cast<unsigned>(std::lround(shade(x, y) * 65535.0));
        const auto alpha = static_cast<unsigned>(std::lround(opacity(x, y) * 65535.0));
        // A level of 0.5 becomes 32768 and is stored as the bytes 0x80, 0x00.
        row[x * 4] = static_cast<png_byte>(grey >> 8);
        row[x * 4 + 1] = static_cast<png_byte>(grey);
        row[x * 4 + 2] = static_cast<png_byte>(alpha >> 8);
        row[x * 4 + 3] = static_cast<png_byte>(alpha);
    }
    return row;
}

std::string base64Of(const std::string& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // Missing bytes at the end count as zero. The cast to unsigned char keeps a byte of 0x80
        // or more from being sign-extended over the rest of the group.
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < left ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // With n bytes left, n + 1 characters carry data and the others are padding: the single
        // byte "M" (0x4D) gives the indices 19 and 16, hence "TQ==".
        for (std::size_t k = 0; k < 4; ++k)
            encoded += k <= left ? alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return encoded;
}

} // namespace

std::string benchLogoPng() {
    std::unique_ptr<FIBITMAP, BitmapDeleter> image(FreeImage_Allocate(logoWidth, logoHeight, 24));
    for (unsigned y = 0; y < logoHeight; ++y) {
        // FreeImage keeps rows bottom-up.
        BYTE* row = FreeImage_GetScanLine(image.get(), static_cast<int>(logoHeight - 1 - y));
        for (unsigned x = 0; x < logoWidth; ++x) {
            const double level = shade(x, y);
            // Red is raised by a tenth and needs the cap: a level of 0.95 would give 1.045, too
            // much for a byte. Blue is only lowered.
            row[FI_RGBA_RED] = channel(std::min(1.0, level * 1.1));
            row[FI_RGBA_GREEN] = channel(level);
            row[FI_RGBA_BLUE] = channel(level * 0.85);
            row += 3;
        }
    }
    std::unique_ptr<FIMEMORY, MemoryDeleter> memory(FreeImage_OpenMemory());
    FreeImage_SaveToMemory(FIF_PNG, image.get(), memory.get(), PNG_DEFAULT);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory.get(), &data, &size);
    // The data belongs to the memory stream, so it is copied into the string before the stream is
    // closed on return.
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::string benchLogoBase64() {
    return base64Of(benchLogoPng());
}

std::string benchGreyAlpha16LogoPng() {
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Without a jump buffer of its own, libpng aborts on an error: fine for
    // a bench, whose picture is fixed.
    png_set_write_fn(png, &file, appendToString, flushNothing);
    // libpng needs this order: the header, then exactly logoHeight rows from the top down, then
    // the end.
    png_set_IHDR(png, info, logoWidth, logoHeight, 16, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (unsigned y = 0; y < logoHeight; ++y) {
        std::vector<png_byte> row = greyAlpha16Row(y);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

std::string benchGreyAlpha16LogoBase64() {
    return base64Of(benchGreyAlpha16LogoPng());
}

} // namespace kovra::bench
