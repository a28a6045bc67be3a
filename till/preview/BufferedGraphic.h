#pragma once

#include <cstdint>
#include <vector>

namespace kovra::preview {

// The graphic that GS ( L / GS 8 L fn 112 keeps in the print buffer until
// fn 50 prints it: packed rows in the raster layout. Its size is that of the
// data that came with it, so it is bounded by the stream.
struct BufferedGraphic {
    std::vector<std::uint8_t> rows;
    int bytesPerRow = 0;
    int height = 0;
    int scaleX = 1;
    int scaleY = 1;
};

} // namespace kovra::preview
