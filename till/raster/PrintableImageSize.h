#pragma once

#include <cstdint>

namespace kovra {

// The largest image the till decodes. A receipt printer's head is 384 or 576
// dots wide (58 and 80 mm paper at 203 dpi), the widest label printers reach
// 1248 dots, so nothing wider than 4096 dots can ever print; 16384 rows are
// two metres of paper, longer than any logo or rendered ticket. The pixel cap
// is what bounds the work: a 576-dot image may still be 7281 rows (about 90 cm
// of paper), and decoding it in the widest pixel layout (16-bit RGBA, 8 bytes a
// pixel) plus the grey and one-bit copies stays near 60 MB and a fraction of a
// second. Image headers declare any size up to 4G x 4G, so the size is checked
// before a single pixel is allocated.
struct PrintableImageSize {
    static constexpr unsigned maxWidth = 4096;
    static constexpr unsigned maxHeight = 16384;
    static constexpr std::uint64_t maxPixels = 4u * 1024 * 1024;

    static constexpr bool fits(unsigned width, unsigned height) {
        return width <= maxWidth && height <= maxHeight &&
               static_cast<std::uint64_t>(width) * height <= maxPixels;
    }
};

} // namespace kovra
