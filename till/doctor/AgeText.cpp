#include "till/doctor/AgeText.h"

#include <algorithm>

namespace kovra {

std::string ageText(std::int64_t ms, AgeStyle style) {
    const std::int64_t seconds = std::max<std::int64_t>(ms / 1000, 0);
    const bool words = style == AgeStyle::Words;
    if (seconds < 120)
        return std::to_string(seconds) + (words ? " s" : "s");
    if (seconds < 2 * 3600)
        return std::to_string(seconds / 60) + (words ? " min" : "m");
    if (!words || seconds < 2 * 86400)
        return std::to_string(seconds / 3600) + (words ? " h" : "h");
    return std::to_string(seconds / 86400) + " days";
}

} // namespace kovra
