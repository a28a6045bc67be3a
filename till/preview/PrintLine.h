#pragma once

#include "till/preview/DotMatrix.h"
#include "till/preview/PaperRoll.h"
#include "till/preview/PrintMode.h"

#include <memory>
#include <string>
#include <vector>

namespace kovra::preview {

// One dot picture placed in the line buffer with the mode it was sent in.
struct LineItem {
    const DotMatrix* dots = nullptr;
    int x = 0;
    int widthMultiplier = 1;
    int heightMultiplier = 1;
    // Dots the item takes across, its right spacing included.
    int advance = 0;
    bool bold = false;
    bool reverse = false;
    int underlineDots = 0;

    int width() const { return dots->width * widthMultiplier; }
    int height() const { return dots->height * heightMultiplier; }
};

// The printer's line buffer: what was sent since the last line was printed,
// laid out left to right in the printing area, and the same line as text.
class PrintLine {
public:
    bool empty() const { return items_.empty() && text_.empty(); }
    int cursor() const { return cursor_; }
    const std::string& text() const { return text_; }

    // Whether something `width` dots wide fits in what is left of
    // `areaWidth`; at the line's start anything fits, so that nothing is lost
    // to a narrow area.
    bool fits(int width, int areaWidth) const;
    void place(LineItem item, const std::string& text);
    // Takes a picture that only this line uses (a column bit image).
    const DotMatrix* keep(DotMatrix dots);
    // Moves the cursor, as tabs and position commands do; the text gets a
    // space for every 12 dots skipped.
    void moveTo(int x, int areaWidth);

    // The tallest item, the height the printed line takes on paper.
    int height() const;
    // Draws the line with its top at `row`, aligned within the area.
    void drawOn(PaperRoll& roll, std::int64_t row, const PrintMode& mode, int areaLeft, int areaWidth) const;
    void clear();

private:
    void drawUpsideDown(PaperRoll& roll, std::int64_t row, int right) const;

    std::vector<LineItem> items_;
    std::vector<std::unique_ptr<DotMatrix>> kept_;
    std::string text_;
    int cursor_ = 0;
};

} // namespace kovra::preview
