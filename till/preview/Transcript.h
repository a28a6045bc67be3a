#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kovra::preview {

// The printed text, one line of UTF-8 per printed line, trailing spaces
// dropped; what is not text stands on a line of its own as a marker in
// square brackets. Its size is capped: a few bytes of feed commands can ask
// for hundreds of empty lines, so past the cap lines are dropped and one
// "[transcript truncated]" line ends it.
class Transcript {
public:
    static constexpr std::size_t maxBytes = 16 * 1024 * 1024;

    void addLine(std::string_view text);
    void addMarker(std::string_view marker);
    void addEmptyLines(std::size_t count);
    const std::string& text() const { return text_; }
    std::string take() { return std::move(text_); }

private:
    bool roomFor(std::size_t bytes);

    std::string text_;
    bool full_ = false;
};

} // namespace kovra::preview
