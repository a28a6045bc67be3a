/*
 * Pads or cuts one line of printer text to a width in bytes. padText reserves a buffer and leaves
 * the layout to appendPadded, which callers can also use directly on a line of their own.
 */
#include "till/print-task-documents/TextPadding.h"

#include <algorithm>

namespace kovra {

std::string TextPadding::padText(std::string_view text, int width, int alignment) {
    std::string line;
    // One byte more than the width, for the line feed.
    line.reserve(static_cast<std::size_t>(std::clamp(width, 0, maxLineWidth)) + 1);
    appendPadded(line, text, width, alignment);
    return line;
}

void TextPadding::appendPadded(std::string& line, std::string_view text, int width, int alignment) {
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    const std::size_t lineWidth = static_cast<std::size_t>(std::clamp(width, 0, maxLineWidth));
    if (text.size() >= lineWidth) {
        line.append(text.substr(0, lineWidth));
        return;
    }

    const std::size_t filler = lineWidth - text.size();
    if (alignment == Left) {
        line.append(text).append(filler, ' ');
    } else if (alignment == Centre) {
        // With width 10 and "abc" the filler is 7, so 3 spaces go in front; nothing follows the
        // text but the line feed.
        line.append(filler / 2, ' ').append(text);
    } else {
        line.append(filler, ' ').append(text);
    }
    line.push_back('\n');
}

} // namespace kovra
