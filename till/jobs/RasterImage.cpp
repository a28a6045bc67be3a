#include "till/jobs/RasterImage.h"

#include "till/jobs/Bitmap.h"

#include <algorithm>
#include <cstddef>

namespace kovra {

namespace {

constexpr std::size_t bandHeaderSize = 8;
constexpr std::size_t maxRowBytes = 0xFFFF;

// Every row starts on a byte boundary, so a width that is not a multiple of 8
// (or is below 8) gets blank bits at the end of each row rather than running
// into the next row.
std::size_t rowBytesOf(unsigned width) {
    return (static_cast<std::size_t>(width) + 7) / 8;
}

void writeBandHeader(std::string& band, const PrinterProfile& profile, std::size_t rowBytes) {
    band[0] = static_cast<char>(profile.img[0]);
    band[1] = static_cast<char>(profile.img[1]);
    band[2] = static_cast<char>(profile.img[2]);
    band[3] = 0; // m: normal size
    band[4] = static_cast<char>(rowBytes & 0xFF);
    band[5] = static_cast<char>(rowBytes >> 8);
    band[6] = static_cast<char>(profile.img[6]); // the band height the printer is told
    band[7] = 0;
}

void packRow(const Bitmap& image, unsigned row, char* rowBytes) {
    const unsigned width = image.width();
    for (unsigned column = 0; column < width; ++column) {
        // Index 0 is a printed dot, whatever colour the palette gives it.
        if (image.paletteIndex(column, row) == 0)
            rowBytes[column / 8] = static_cast<char>(rowBytes[column / 8] | (0x80 >> (column % 8)));
    }
}

void appendBand(std::string& stream, const std::string& band, const PrinterProfile& profile) {
    stream.append(band);
    stream.append(reinterpret_cast<const char*>(profile.imgPrint.data()), profile.imgPrint.size());
}

} // namespace

std::string RasterImage::encodeRaster(const PrinterProfile& profile, const Bitmap& oneBitImage) {
    if (!oneBitImage.hasPixels())
        return {};
    const std::size_t rowBytes = rowBytesOf(oneBitImage.width());
    if (rowBytes > maxRowBytes)
        return {};
    const unsigned height = oneBitImage.height();
    const std::size_t bandCount = (height + bandRows - 1) / bandRows;
    const std::size_t bandDataSize = rowBytes * bandRows;

    // One band buffer for the whole image, header included, reused for every band.
    std::string band(bandHeaderSize + bandDataSize, '\0');
    writeBandHeader(band, profile, rowBytes);

    std::string stream;
    stream.reserve(2 + bandCount * (band.size() + profile.imgPrint.size()));
    stream.append("\x1B\x40", 2);
    for (unsigned row = 0; row < height; ++row) {
        const unsigned rowInBand = row % bandRows;
        packRow(oneBitImage, row, band.data() + bandHeaderSize + rowInBand * rowBytes);
        if (rowInBand == bandRows - 1 || row == height - 1) {
            // A last, partial band goes out whole: its unfilled rows stay blank.
            appendBand(stream, band, profile);
            std::fill(band.begin() + bandHeaderSize, band.end(), '\0');
        }
    }
    return stream;
}

} // namespace kovra
