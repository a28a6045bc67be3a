#include "till/raster/RasterImage.h"

#include "till/printer/EscPosCommands.h"
#include "till/raster/Bitmap.h"

#include <algorithm>
#include <cstddef>

namespace kovra {

namespace {

constexpr std::size_t maxRowBytes = 0xFFFF;

// Every row starts on a byte boundary, so a width that is not a multiple of 8
// (or is below 8) gets blank bits at the end of each row rather than running
// into the next row.
std::size_t rowBytesOf(unsigned width) {
    return (static_cast<std::size_t>(width) + 7) / 8;
}

// A one-bit image holds its rows packed already, leftmost pixel in the high
// bit, with a set bit for palette index 1. Index 0 is a printed dot, whatever
// colour the palette gives it, so the packed row is the stored one inverted,
// with the padding bits of the last byte left blank.
void packStoredRow(const unsigned char* stored, std::size_t rowBytes, unsigned width, char* packed) {
    for (std::size_t k = 0; k < rowBytes; ++k)
        packed[k] = static_cast<char>(~stored[k]);
    if (const unsigned usedBits = width % 8)
        packed[rowBytes - 1] = static_cast<char>(packed[rowBytes - 1] & (0xFF << (8 - usedBits)));
}

// Any other palette image: pixel by pixel.
void packRowByIndex(const Bitmap& image, unsigned row, char* packed) {
    const unsigned width = image.width();
    for (unsigned column = 0; column < width; ++column) {
        if (image.paletteIndex(column, row) == 0)
            packed[column / 8] = static_cast<char>(packed[column / 8] | (0x80 >> (column % 8)));
    }
}

} // namespace

PackedRows RasterImage::packRows(const Bitmap& oneBitImage) {
    if (!oneBitImage.hasPixels())
        return {};
    const unsigned width = oneBitImage.width();
    const std::size_t rowBytes = rowBytesOf(width);
    if (rowBytes > maxRowBytes)
        return {};
    PackedRows rows{rowBytes, oneBitImage.height(), Bytes(rowBytes * oneBitImage.height(), '\0')};
    const bool stored = oneBitImage.bitsPerPixel() == 1;
    for (unsigned row = 0; row < rows.height; ++row) {
        char* packed = rows.bits.data() + row * rowBytes;
        if (stored)
            packStoredRow(oneBitImage.storedRow(row), rowBytes, width, packed);
        else
            packRowByIndex(oneBitImage, row, packed);
    }
    return rows;
}

Bytes RasterImage::encodeRaster(const PrinterProfile& profile, const PackedRows& rows) {
    if (!rows.hasPixels())
        return {};
    const std::size_t bandCount = (rows.height + bandRows - 1) / bandRows;
    const std::size_t bandDataSize = rows.rowBytes * bandRows;
    Bytes stream;
    stream.reserve(EscPosCommands::initialise.size() + bandCount * (EscPosCommands::rasterBandHeaderSize +
                                                                    bandDataSize + profile.imgPrint.size()));
    stream.append(EscPosCommands::initialise);
    for (std::size_t band = 0; band < bandCount; ++band) {
        EscPosCommands::appendRasterBandHeader(stream, profile, rows.rowBytes);
        const std::size_t start = band * bandDataSize;
        const std::size_t taken = std::min(bandDataSize, rows.bits.size() - start);
        stream.append(rows.bits, start, taken);
        // A last, partial band goes out whole: its unfilled rows stay blank.
        stream.append(bandDataSize - taken, '\0');
        EscPosCommands::appendRasterBandPrint(stream, profile);
    }
    return stream;
}

Bytes RasterImage::encodeRaster(const PrinterProfile& profile, const Bitmap& oneBitImage) {
    return encodeRaster(profile, packRows(oneBitImage));
}

} // namespace kovra
