/*
 * Turns the command line into options in two steps: a loop over the arguments that stops at the
 * first error, then checks on combinations that cannot be judged until all arguments are seen.
 * Results and error travel together in one struct, and the caller must look at help and error
 * before using the options. Page file names are derived here too, from the output path.
 */
#include "till/preview/ReceiptPreviewOptions.h"

#include "till/preview/ModelPaperWidth.h"

#include <string_view>

namespace kovra::preview {

ParsedOptions parseReceiptPreviewOptions(int argc, const char* const* argv) {
    ParsedOptions parsed;
    ReceiptPreviewOptions& options = parsed.options;
    bool widthGiven = false;
    for (int index = 1; index < argc && parsed.error.empty(); ++index) {
        const std::string_view argument = argv[index];
        // An option that needs a value but comes last matches none of its branches and ends as an
        // unexpected argument.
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
            widthGiven = true;
            if (options.paperDots == 0)
                parsed.error = "paper width must be 576 or 384 dots";
        } else if (argument == "--model" && hasValue) {
            options.model = argv[++index];
            if (!modelProfilePath(*options.model))
                parsed.error = "model name must not leave the dev folder";
        } else if ((argument.empty() || argument[0] != '-' || argument == "-") && options.inputPath.empty()) {
            // A second input name fails the emptiness test above and is reported as unexpected.
            options.inputPath = argument;
        } else {
            parsed.error = "unexpected argument: " + std::string(argument);
        }
    }
    if (parsed.error.empty() && !parsed.help && options.inputPath.empty())
        parsed.error = "no input file";
    if (parsed.error.empty() && widthGiven && options.model)
        parsed.error = "--width and --model both give the paper width";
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
    // A dot before the last slash belongs to a folder: for page 3, out/roll.png gives
    // out/roll-3.png, but out.d/roll gives out.d/roll-3.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return outputPath + suffix;
    return outputPath.substr(0, dot) + suffix + outputPath.substr(dot);
}

} // namespace kovra::preview
