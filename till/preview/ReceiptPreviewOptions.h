#pragma once

#include "till/preview/ReceiptPreview.h"

#include <cstddef>
#include <optional>
#include <string>

namespace kovra::preview {

// The command line of kovra-receipt-preview.
struct ReceiptPreviewOptions {
    std::string inputPath; // "-" for standard input
    std::string outputPath;
    int paperDots = paperDots80mm;
    // --model: the paper width comes from the model's profile instead.
    std::optional<std::string> model;
    bool text = false;
    bool pages = false;
};

struct ParsedOptions {
    ReceiptPreviewOptions options;
    bool help = false;
    std::string error; // empty when the command line is usable
};

inline constexpr char receiptPreviewUsage[] =
    "usage: kovra-receipt-preview IN.bin [-o OUT.png] [--pages] [--width 576|384|80mm|58mm | --model NAME]\n"
    "       [--text]\n"
    "  Interprets a receipt printer byte stream (ESC/POS, GBK text) as a thermal printer would.\n"
    "  -o OUT.png   write the whole roll, cuts drawn as dashed lines\n"
    "  --pages      also write each cut-off page as OUT-1.png, OUT-2.png, ... (needs -o)\n"
    "  --width N    paper width in dots: 576 (80 mm, the default) or 384 (58 mm)\n"
    "  --model NAME the paper width of a printer model: width= in the [paper] section of\n"
    "               dev/NAME.ini, the till's model profile (dev/normal.ini for \"\")\n"
    "  --text       print the transcript on standard output (the default without -o)\n"
    "  IN.bin may be - for standard input. Exit status: 0 done, 1 I/O error, 2 usage.\n";

ParsedOptions parseReceiptPreviewOptions(int argc, const char* const* argv);

// OUT.png -> OUT-3.png for page 3.
std::string pagePath(const std::string& outputPath, std::size_t page);

} // namespace kovra::preview
