#pragma once

#include "till/printer/PrinterProfile.h"

#include <string>

namespace kovra {

class Bitmap;

// The printer stream of one image: ESC @, then the image in bands of 24
// rows, each band a GS v 0 header (bytes from the profile's img command),
// the band's rows and the profile's imgPrint command.
class RasterImage {
public:
    static constexpr int bandRows = 24;

    // Empty when there is nothing to print: no image, no pixels, or a row
    // wider than a band header can state (65535 bytes).
    static std::string encodeRaster(const PrinterProfile& profile, const Bitmap& oneBitImage);
};

} // namespace kovra
