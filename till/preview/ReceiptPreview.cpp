/*
 * Renders a printer byte stream as PNG pictures and a transcript. previewReceipt runs the stream
 * through one PrintEngine and then reads the finished roll twice: split at its cuts into pages,
 * and as one long picture with a line drawn at each cut. Both pictures are lists of pointers to
 * rows, so the roll must stay alive and unchanged until they are encoded.
 */
#include "till/preview/ReceiptPreview.h"

#include "till/preview/OneBitPng.h"
#include "till/preview/PrintEngine.h"
#include "till/preview/ReceiptInterpreter.h"

#include <algorithm>
#include <vector>

namespace kovra::preview {

namespace {

using RowPointers = std::vector<const std::uint8_t*>;

// The cut lines of the roll picture: dashes for a full cut, dots for a
// partial one.
std::vector<std::uint8_t> cutLine(int width, bool partial) {
    const std::uint8_t pattern = partial ? 0x88 : 0xF0;
    // The pattern repeats every 8 dots, and a width that is no multiple of 8 is rounded up to a
    // whole byte.
    std::vector<std::uint8_t> row(static_cast<std::size_t>((width + 7) / 8), pattern);
    return row;
}

bool anythingPrinted(const PaperRoll& roll, int fromRow) {
    for (int row = fromRow; row < roll.rows(); ++row) {
        const std::uint8_t* bits = roll.rowBits(row);
        if (std::any_of(bits, bits + roll.bytesPerRow(), [](std::uint8_t byte) { return byte != 0; }))
            return true;
    }
    return false;
}

RowPointers rowsOf(const PaperRoll& roll, int from, int to) {
    RowPointers rows;
    rows.reserve(static_cast<std::size_t>(to - from));
    for (int row = from; row < to; ++row)
        rows.push_back(roll.rowBits(row));
    return rows;
}

std::vector<std::string> pagePngs(const PaperRoll& roll) {
    std::vector<std::string> pages;
    int start = 0;
    for (const PaperCut& cut : roll.cuts()) {
        pages.push_back(encodeOneBitPng(roll.width(), rowsOf(roll, start, cut.row)));
        start = cut.row;
    }
    // Paper after the last cut becomes a page only if it has ink, so feeding past a final cut adds
    // no blank page.
    if (anythingPrinted(roll, start))
        pages.push_back(encodeOneBitPng(roll.width(), rowsOf(roll, start, roll.rows())));
    return pages;
}

std::string rollPng(const PaperRoll& roll) {
    // The picture's rows point into these buffers, so they have to live until the encoding below.
    const std::vector<std::uint8_t> fullCut = cutLine(roll.width(), false);
    const std::vector<std::uint8_t> partialCut = cutLine(roll.width(), true);
    const std::vector<std::uint8_t> blank(static_cast<std::size_t>(roll.bytesPerRow()), 0);
    RowPointers rows;
    rows.reserve(static_cast<std::size_t>(roll.rows()) + roll.cuts().size() + 1);
    auto cut = roll.cuts().begin();
    // Runs one step past the last row so that a cut at the very end, say at row 100 of 100, still
    // gets its line. The cuts must be in row order, since the iterator only moves forward.
    for (int row = 0; row <= roll.rows(); ++row) {
        for (; cut != roll.cuts().end() && cut->row == row; ++cut)
            rows.push_back(cut->partial ? partialCut.data() : fullCut.data());
        if (row < roll.rows())
            rows.push_back(roll.rowBits(row));
    }
    // A PNG needs a row; blank paper shows as one.
    if (rows.empty())
        rows.push_back(blank.data());
    return encodeOneBitPng(roll.width(), rows);
}

} // namespace

ReceiptPreview previewReceipt(std::span<const std::uint8_t> stream, int paperDots) {
    PrintEngine engine(paperDots);
    ReceiptPreview preview;
    preview.unknownBytes = interpretEscPos(stream, engine);
    preview.transcript = engine.transcript().take();
    preview.pagePngs = pagePngs(engine.roll());
    preview.rollPng = rollPng(engine.roll());
    preview.truncated = engine.roll().truncated();
    return preview;
}

} // namespace kovra::preview
