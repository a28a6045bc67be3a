#pragma once

#include "till/printer/EscPosCommands.h"
#include "till/printer/PrinterProfile.h"

#include <cstddef>
#include <string>

namespace kovra {

class Bitmap;

// An image's rows as a printer's raster command takes them: one bit a pixel,
// the leftmost pixel in the high bit, 1 for a printed dot, each row padded
// with blank bits to whole bytes.
struct PackedRows {
    std::size_t rowBytes = 0;
    unsigned height = 0;
    Bytes bits; // rowBytes * height bytes, top row first

    bool hasPixels() const { return rowBytes > 0 && height > 0; }
};

// The printer stream of one image: ESC @, then the image in bands of 24
// rows, each band a GS v 0 header (bytes from the profile's img command),
// the band's rows and the profile's imgPrint command.
//
// Packing the rows is the work; framing them into bands with a profile's
// commands is a copy. The two are apart so that packing can run without the
// printer's state at hand.
class RasterImage {
public:
    static constexpr int bandRows = 24;

    // No rows when there is nothing to print: no image, no pixels, or a row
    // wider than a band header can state (65535 bytes).
    static PackedRows packRows(const Bitmap& oneBitImage);

    // Empty when the rows are empty.
    static Bytes encodeRaster(const PrinterProfile& profile, const PackedRows& rows);
    static Bytes encodeRaster(const PrinterProfile& profile, const Bitmap& oneBitImage);
};

} // namespace kovra
