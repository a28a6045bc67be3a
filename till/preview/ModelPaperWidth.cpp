/*
 * Turns a printer model name into its profile's path, and the width named in a profile into dots.
 */
#include "till/preview/ModelPaperWidth.h"

#include "till/preview/ReceiptPreview.h"

namespace kovra::preview {

std::optional<std::string> modelProfilePath(std::string_view model) {
    if (model.empty())
        return std::string("dev/normal.ini");
    // A slash or leading dot could lead out of dev, and a NUL would cut the path short in a C
    // call.
    if (model.find('/') != std::string_view::npos || model.find('\0') != std::string_view::npos ||
        model.front() == '.')
        return std::nullopt;
    return "dev/" + std::string(model) + ".ini";
}

int modelPaperDots(const IniFile& profile) {
    return paperDotsNamed(profile.text("paper", "width"));
}

int paperDotsNamed(std::string_view width) {
    if (width == "576" || width == "80mm")
        return paperDots80mm;
    if (width == "384" || width == "58mm")
        return paperDots58mm;
    return 0;
}

} // namespace kovra::preview
