/*
 * Appends lines and markers to one string, each after asking roomFor whether its exact size,
 * newline included, still fits under the cap.
 */
#include "till/preview/Transcript.h"

namespace kovra::preview {

namespace {

constexpr std::string_view truncatedLine = "[transcript truncated]\n";

} // namespace

bool Transcript::roomFor(std::size_t bytes) {
    if (full_)
        return false;
    if (text_.size() + bytes <= maxBytes)
        return true;
    // Set for good, so a shorter line that would still fit cannot follow the truncation line,
    // which itself is added without a cap check.
    full_ = true;
    text_ += truncatedLine;
    return false;
}

void Transcript::addLine(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    const std::string_view kept = text.substr(0, end == std::string_view::npos ? 0 : end + 1);
    if (!roomFor(kept.size() + 1))
        return;
    text_ += kept;
    text_ += '\n';
}

void Transcript::addEmptyLines(std::size_t count) {
    if (roomFor(count))
        text_.append(count, '\n');
}

void Transcript::addMarker(std::string_view marker) {
    if (!roomFor(marker.size() + 3))
        return;
    text_ += '[';
    text_ += marker;
    text_ += "]\n";
}

} // namespace kovra::preview
