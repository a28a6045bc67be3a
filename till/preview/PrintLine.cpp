#include "till/preview/PrintLine.h"

#include <algorithm>
#include <bit>

namespace kovra::preview {

namespace {

// Emphasis strikes every dot twice, the second time one dot to the right.
bool inkAt(const LineItem& item, int x, int y) {
    if (x < item.dots->width && item.dots->at(x, y))
        return true;
    return item.bold && x > 0 && x <= item.dots->width && item.dots->at(x - 1, y);
}

// Draws the runs of ink of each source row as spans, each as wide and tall
// as the item's multipliers make a dot; in reverse, the cell goes black
// first and the runs are cleared out of it.
void drawRun(PaperRoll& roll, const LineItem& item, int left, std::int64_t top, int sourceY, int start,
             int end) {
    for (int dy = 0; dy < item.heightMultiplier; ++dy)
        roll.fillSpan(left + start * item.widthMultiplier,
                      top + static_cast<std::int64_t>(sourceY) * item.heightMultiplier + dy,
                      (end - start) * item.widthMultiplier, !item.reverse);
}

void drawRowFromMask(PaperRoll& roll, const LineItem& item, int left, std::int64_t top, int sourceY) {
    std::uint32_t mask = item.dots->rowMasks[static_cast<std::size_t>(sourceY)];
    if (item.bold)
        mask |= mask >> 1;
    int x = 0;
    while (mask != 0) {
        const int blank = std::countl_zero(mask);
        mask <<= blank;
        const int ink = std::countl_one(mask);
        drawRun(roll, item, left, top, sourceY, x + blank, x + blank + ink);
        mask = ink >= 32 ? 0 : mask << ink;
        x += blank + ink;
    }
}

void drawRowDotByDot(PaperRoll& roll, const LineItem& item, int left, std::int64_t top, int sourceY) {
    const int sourceColumns = item.dots->width + (item.bold ? 1 : 0);
    for (int x = 0; x < sourceColumns;) {
        if (!inkAt(item, x, sourceY)) {
            ++x;
            continue;
        }
        const int runStart = x;
        while (x < sourceColumns && inkAt(item, x, sourceY))
            ++x;
        drawRun(roll, item, left, top, sourceY, runStart, x);
    }
}

void drawItem(PaperRoll& roll, const LineItem& item, int left, std::int64_t top, bool upsideDown) {
    if (item.reverse)
        roll.fill(left, top, std::max(item.advance, item.width()), item.height());
    const bool packed = !item.dots->rowMasks.empty();
    for (int sourceY = 0; sourceY < item.dots->height; ++sourceY) {
        if (packed)
            drawRowFromMask(roll, item, left, top, sourceY);
        else
            drawRowDotByDot(roll, item, left, top, sourceY);
    }
    const bool reverse = item.reverse;
    const int underlineTop = upsideDown ? 0 : item.height() - item.underlineDots;
    for (int y = underlineTop; y < underlineTop + item.underlineDots; ++y)
        roll.fillSpan(left, top + y, item.advance, !reverse);
}

} // namespace

bool PrintLine::fits(int width, int areaWidth) const {
    return cursor_ == 0 || cursor_ + width <= areaWidth;
}

void PrintLine::place(LineItem item, const std::string& text) {
    item.x = cursor_;
    cursor_ += item.advance;
    items_.push_back(item);
    text_ += text;
}

const DotMatrix* PrintLine::keep(DotMatrix dots) {
    return kept_.emplace_back(std::make_unique<DotMatrix>(std::move(dots))).get();
}

void PrintLine::moveTo(int x, int areaWidth) {
    const int target = std::clamp(x, 0, std::max(areaWidth, 0));
    if (target > cursor_)
        text_.append(static_cast<std::size_t>((target - cursor_ + 6) / 12), ' ');
    cursor_ = target;
}

int PrintLine::height() const {
    int tallest = 0;
    for (const LineItem& item : items_)
        tallest = std::max(tallest, item.height());
    return tallest;
}

void PrintLine::drawOn(PaperRoll& roll, std::int64_t row, const PrintMode& mode, int areaLeft,
                       int areaWidth) const {
    // Paper past the roll's cap is not kept; skip the drawing that it would drop.
    if (row >= PaperRoll::maxRows)
        return;
    int used = 0;
    for (const LineItem& item : items_)
        used = std::max(used, item.x + item.advance);
    const int spare = std::max(areaWidth - used, 0);
    const int offset = mode.alignment == Alignment::centre  ? spare / 2
                       : mode.alignment == Alignment::right ? spare
                                                            : 0;
    const int lineHeight = height();
    if (mode.upsideDown) {
        drawUpsideDown(roll, row, areaLeft + areaWidth - offset);
        return;
    }
    for (const LineItem& item : items_)
        drawItem(roll, item, areaLeft + offset + item.x, row + lineHeight - item.height(), false);
}

// The whole line turned half round: the first character at the right, each
// one upside down and hanging from the line's top.
void PrintLine::drawUpsideDown(PaperRoll& roll, std::int64_t row, int right) const {
    for (const LineItem& item : items_) {
        const DotMatrix turned = item.dots->turnedHalfRound();
        LineItem turnedItem = item;
        turnedItem.dots = &turned;
        drawItem(roll, turnedItem, right - item.x - item.advance, row, true);
    }
}

void PrintLine::clear() {
    items_.clear();
    kept_.clear();
    text_.clear();
    cursor_ = 0;
}

} // namespace kovra::preview
