#pragma once

#include <cstdint>
#include <vector>

namespace kovra::preview {

// A small picture of dots, one byte a dot (1 black), row by row: a glyph or
// a column-format bit image waiting in the line buffer.
struct DotMatrix {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots;

    DotMatrix() = default;
    DotMatrix(int matrixWidth, int matrixHeight)
        : width(matrixWidth), height(matrixHeight),
          dots(static_cast<std::size_t>(matrixWidth) * matrixHeight, 0) {}

    // Each row as the high bits of a word (leftmost dot in bit 31), for
    // matrices up to 31 dots wide once packRows() has run: glyphs are drawn
    // run by run from these.
    std::vector<std::uint32_t> rowMasks;

    bool at(int x, int y) const { return dots[static_cast<std::size_t>(y) * width + x] != 0; }
    void set(int x, int y) { dots[static_cast<std::size_t>(y) * width + x] = 1; }

    // Turned a quarter clockwise (ESC V) or half round (ESC {).
    DotMatrix turnedClockwise() const {
        DotMatrix turned(height, width);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y))
                    turned.set(height - 1 - y, x);
        turned.packRows();
        return turned;
    }
    DotMatrix turnedHalfRound() const {
        DotMatrix turned(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y))
                    turned.set(width - 1 - x, height - 1 - y);
        turned.packRows();
        return turned;
    }

    void packRows() {
        if (width > 31)
            return;
        rowMasks.assign(static_cast<std::size_t>(height), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y))
                    rowMasks[static_cast<std::size_t>(y)] |= 0x80000000u >> x;
    }
};

} // namespace kovra::preview
