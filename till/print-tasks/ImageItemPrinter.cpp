/*
 * Decodes a base64 image to one-bit rows, encodes them for the target printer's profile and sends
 * the stream, stopping at the first step that leaves nothing to print.
 */
#include "till/print-tasks/ImageItemPrinter.h"

#include "till/print-tasks/TaskOutput.h"
#include "till/raster/Bitmap.h"
#include "till/raster/RasterImage.h"

namespace kovra {

PrintTaskStatus::Code ImageItemPrinter::printImageItem(TaskOutput& output, const TaskTarget& target,
                                                       std::string_view base64Image) {
    if (target.key.empty())
        return PrintTaskStatus::NoPrinterKey;
    const PackedRows rows = RasterImage::packRows(Bitmap::decodeBase64Image(base64Image).toOneBit());
    // Image data without pixels ends here, before the profile is asked for.
    if (!rows.hasPixels())
        return PrintTaskStatus::NoImage;
    const Bytes stream = RasterImage::encodeRaster(output.profileOf(target.key), rows);
    if (stream.empty())
        return PrintTaskStatus::NoImage;
    return output.sendTaskOutput(target, stream);
}

} // namespace kovra
