/*
 * Turns Base64 text into a one-bit raster stream for an open printer session, and separately tests
 * an image's pixel width.
 */
#include "till/jobs/LogoPrinter.h"

#include "till/jobs/Bitmap.h"
#include "till/jobs/RasterImage.h"

namespace kovra {

namespace {

constexpr unsigned narrowPaperWidth = 384; // 58 mm paper
constexpr unsigned widePaperWidth = 576;   // 80 mm paper

} // namespace

bool LogoPrinter::printLogo(const std::u16string& key, std::string_view base64Image) {
    const Bitmap image = Bitmap::decodeBase64Image(base64Image).toOneBit();
    // Checked before the session lookup, so text without a printable image creates no session.
    if (!image.hasPixels())
        return false;
    PrinterSession& session = m_printers.findOrCreateSession(key);
    if (!session.isOpen())
        return false;
    const std::string stream = RasterImage::encodeRaster(session.profile, image);
    return !stream.empty() && session.printer->write(stream);
}

bool LogoPrinter::checkImage(std::string_view base64Image) {
    // Text that is no image gives width 0, which matches neither paper width.
    const unsigned width = Bitmap::decodeBase64Image(base64Image).width();
    return width == narrowPaperWidth || width == widePaperWidth;
}

} // namespace kovra
