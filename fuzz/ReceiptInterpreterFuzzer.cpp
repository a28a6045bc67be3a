// Printer byte streams as the virtual printer and the preview tool receive
// them: any bytes at all, on 80 mm paper, or on 58 mm paper when the first
// byte is odd. The preview must come back with pictures and a transcript
// whatever the stream declares.
#include "till/preview/ReceiptPreview.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool isPng(const std::string& bytes) {
    return bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kovra::preview;
    if (size == 0)
        return 0;
    const int paperDots = (data[0] & 1) ? paperDots58mm : paperDots80mm;
    const ReceiptPreview preview = previewReceipt(std::span(data + 1, size - 1), paperDots);
    if (preview.unknownBytes > size - 1)
        std::abort(); // more bytes skipped than there were
    if (!isPng(preview.rollPng))
        std::abort();
    for (const std::string& page : preview.pagePngs)
        if (!isPng(page))
            std::abort();
    return 0;
}
