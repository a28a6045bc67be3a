#pragma once

#include "till/printer/PrinterRegistry.h"

#include <string>
#include <string_view>

namespace kovra {

// The page's logo functions: printing a Base64 image on a spooler printer
// that the page opened, and checking that an image has a raster width the
// printers take.
class LogoPrinter {
public:
    explicit LogoPrinter(PrinterRegistry& printers) : m_printers(printers) {}

    // Under the DeviceLock: the image's raster stream, with the key's command
    // set, in one write to the key's open printer. False when nothing was
    // written: the text is no printable image (said on standard error), the
    // printer is not open or the spooler refused the write. The page itself
    // is answered true whatever happened, as it has always been; callers
    // that can act on a failure use this answer.
    bool printLogo(const std::u16string& key, std::string_view base64Image);

    // True when the text is an image exactly 384 or 576 pixels wide (the two
    // paper widths). Takes no lock.
    static bool checkImage(std::string_view base64Image);

private:
    PrinterRegistry& m_printers;
};

} // namespace kovra
