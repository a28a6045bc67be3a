#pragma once

#include "till/printer/PrinterRegistry.h"
#include "till/raster/RasterImage.h"

#include <string>
#include <string_view>

namespace kovra {

// The page's logo functions: printing a Base64 image on a spooler printer
// that the page opened, and checking that an image has a raster width the
// printers take.
class LogoPrinter {
public:
    explicit LogoPrinter(PrinterRegistry& printers) : m_printers(printers) {}

    // The image's raster stream, with the key's command set, in one write to
    // the key's open printer. False when nothing was written: the text is no
    // printable image (said on standard error), the printer is not open or
    // the spooler refused the write. The page itself is answered true
    // whatever happened, as it has always been; callers that can act on a
    // failure use this answer. Both steps below, one after the other.
    bool printLogo(const std::string& key, std::string_view base64Image);

    // The slow part, decoding, dithering and packing the image (tens of
    // milliseconds for a full-width logo). It touches no printer, profile or
    // other device state, so it needs no DeviceLock. No rows when the text is
    // no printable image (said on standard error).
    static PackedRows packLogo(std::string_view base64Image);
    // The quick part, under the DeviceLock: the rows framed into bands with
    // the key's command set and written to its open printer. False, and the
    // key not even looked up, for no rows.
    bool printPackedLogo(const std::string& key, const PackedRows& rows);

    // True when the text is an image exactly 384 or 576 pixels wide (the two
    // paper widths). Takes no lock.
    static bool fitsPaperWidth(std::string_view base64Image);

private:
    PrinterRegistry& m_printers;
};

} // namespace kovra
