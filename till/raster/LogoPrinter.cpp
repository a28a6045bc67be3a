/*
 * Turns Base64 image text into a raster stream and writes it to a printer session, in two steps
 * joined only by PackedRows, so that the first needs no session and the second no image.
 */
#include "till/raster/LogoPrinter.h"

#include "till/raster/Bitmap.h"

namespace kovra {

namespace {

constexpr unsigned narrowPaperWidth = 384; // 58 mm paper
constexpr unsigned widePaperWidth = 576;   // 80 mm paper

} // namespace

bool LogoPrinter::printLogo(const std::string& key, std::string_view base64Image) {
    return printPackedLogo(key, packLogo(base64Image));
}

PackedRows LogoPrinter::packLogo(std::string_view base64Image) {
    return RasterImage::packRows(Bitmap::decodeBase64Image(base64Image).toOneBit());
}

bool LogoPrinter::printPackedLogo(const std::string& key, const PackedRows& rows) {
    if (!rows.hasPixels())
        return false;
    PrinterSession& session = m_printers.findOrCreateSession(key);
    if (!session.isOpen())
        return false;
    const Bytes stream = RasterImage::encodeRaster(session.profile, rows);
    return !stream.empty() && session.printer->write(stream);
}

bool LogoPrinter::fitsPaperWidth(std::string_view base64Image) {
    // Text that gives no image has width 0, which matches neither paper, so it answers false.
    const unsigned width = Bitmap::decodeBase64Image(base64Image).width();
    return width == narrowPaperWidth || width == widePaperWidth;
}

} // namespace kovra
