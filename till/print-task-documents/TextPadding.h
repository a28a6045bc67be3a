#pragma once

#include <string>
#include <string_view>

namespace kovra {

// Software alignment of one line of printer text, for printers whose profile
// has no alignment command. Widths and lengths count bytes of the printer's
// code page, so a double-byte character counts twice.
class TextPadding {
public:
    enum Alignment { Left = 0, Centre = 1 }; // any other value aligns right

    // The widest line any of the tills' printers can hold: 80 mm paper has
    // 576 dots a line, and no font is narrower than a dot (the normal size
    // prints 48 characters on it, 32 on 58 mm paper with its 384 dots). A
    // wider width is no printer's and would only make huge lines.
    static constexpr int maxLineWidth = 576;

    // The line filled with spaces to `width` and ended with one line feed; a
    // line that already fills the width is cut to it and gets no line feed
    // (a double-byte character may then be cut in half). A width above
    // maxLineWidth lays the line out at maxLineWidth.
    static std::string padText(std::string_view text, int width, int alignment);
    // The same line appended to `line`, which saves a copy per line.
    static void appendPadded(std::string& line, std::string_view text, int width, int alignment);
};

} // namespace kovra
