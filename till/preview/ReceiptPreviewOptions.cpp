#include "till/preview/ReceiptPreviewOptions.h"

#include <string_view>

namespace kovra::preview {

namespace {

int paperDotsNamed(std::string_view width) {
    if (width == "576" || width == "80mm")
        return paperDots80mm;
    if (width == "384" || width == "58mm")
        return paperDots58mm;
    return 0;
}

} // namespace

ParsedOptions parseReceiptPreviewOptions(int argc, const char* const* argv) {
    ParsedOptions parsed;
    ReceiptPreviewOptions& options = parsed.options;
    for (int index = 1; index < argc && parsed.error.empty(); ++index) {
        const std::string_view argument = argv[index];
        const bool hasValue = index + 1 < argc;
        if (argument == "--help" || argument == "-h") {
            parsed.help = true;
        } else if (argument == "--text") {
            options.text = true;
        } else if (argument == "--pages") {
            options.pages = true;
        } else if ((argument == "-o" || argument == "--output") && hasValue) {
            options.outputPath = argv[++index];
        } else if (argument == "--width" && hasValue) {
            options.paperDots = paperDotsNamed(argv[++index]);
            if (options.paperDots == 0)
                parsed.error = "paper width must be 576 or 384 dots";
        } else if ((argument.empty() || argument[0] != '-' || argument == "-") && options.inputPath.empty()) {
            options.inputPath = argument;
        } else {
            parsed.error = "unexpected argument: " + std::string(argument);
        }
    }
    if (parsed.error.empty() && !parsed.help && options.inputPath.empty())
        parsed.error = "no input file";
    if (parsed.error.empty() && options.pages && options.outputPath.empty())
        parsed.error = "--pages needs -o OUT.png";
    if (options.outputPath.empty())
        options.text = true;
    return parsed;
}

std::string pagePath(const std::string& outputPath, std::size_t page) {
    const std::string suffix = "-" + std::to_string(page);
    const std::size_t slash = outputPath.rfind('/');
    const std::size_t dot = outputPath.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return outputPath + suffix;
    return outputPath.substr(0, dot) + suffix + outputPath.substr(dot);
}

} // namespace kovra::preview
