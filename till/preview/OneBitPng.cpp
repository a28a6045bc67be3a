#include "till/preview/OneBitPng.h"

#include <png.h>

namespace kovra::preview {

namespace {

void appendToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

class PngWriter {
public:
    PngWriter() : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr)) {
        if (png_)
            info_ = png_create_info_struct(png_);
    }
    ~PngWriter() { png_destroy_write_struct(&png_, &info_); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // libpng reports failure by a long jump back here, so nothing in this
    // frame has a destructor to skip.
    bool write(std::string& out, int width, std::span<const std::uint8_t* const> rows) {
        if (!png_ || !info_)
            return false;
        if (setjmp(png_jmpbuf(png_)))
            return false;
        png_set_write_fn(png_, &out, appendToString, flushNothing);
        png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(rows.size()), 1,
                     PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // Filters do not pay for one-bit images; this keeps encoding fast.
        png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        // Paper is mostly white runs, which the fastest level packs nearly as
        // well as the default at a fraction of the time.
        png_set_compression_level(png_, 1);
        png_write_info(png_, info_);
        // Grey 0 is black in PNG, and 1 is black on the paper.
        png_set_invert_mono(png_);
        for (const std::uint8_t* row : rows)
            png_write_row(png_, row);
        png_write_end(png_, nullptr);
        return true;
    }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

} // namespace

std::string encodeOneBitPng(int width, std::span<const std::uint8_t* const> rows) {
    std::string out;
    if (!PngWriter().write(out, width, rows))
        out.clear();
    return out;
}

} // namespace kovra::preview
