/*
 * Keeps the printed paper as one growing block of packed rows. The drawing methods clip to the
 * width, call extendTo to reach their row, then test rows_ again, because the cap may have stopped
 * the growth. Black dots are ored in, so overlapping prints add up, and only fillSpan can clear
 * them.
 */
#include "till/preview/PaperRoll.h"

#include <algorithm>

namespace kovra::preview {

// stride_ is computed from width_, so width_ has to stay declared first. 570 dots round up to 72
// bytes.
PaperRoll::PaperRoll(int widthDots)
    : width_(std::clamp(widthDots, 1, maxWidthDots)), stride_((width_ + 7) / 8) {}

void PaperRoll::extendTo(std::int64_t rows) {
    if (rows > maxRows) {
        truncated_ = true;
        rows = maxRows;
    }
    if (rows <= rows_)
        return;
    rows_ = static_cast<int>(rows);
    const std::size_t needed = static_cast<std::size_t>(rows_) * stride_;
    // A receipt is some thousands of rows: reserving them at once saves the
    // copies and fresh pages of growing row by row.
    if (needed > bits_.capacity())
        bits_.reserve(
            std::max({needed, 2 * bits_.capacity(), static_cast<std::size_t>(initialRows) * stride_}));
    // New rows start out white.
    bits_.resize(needed, 0);
}

void PaperRoll::setDot(int x, std::int64_t row) {
    if (x < 0 || x >= width_ || row < 0)
        return;
    if (row >= rows_) {
        extendTo(row + 1);
        if (row >= rows_)
            return;
    }
    bits_[static_cast<std::size_t>(row) * stride_ + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

void PaperRoll::fill(int x, std::int64_t row, int width, int height) {
    for (std::int64_t y = std::max<std::int64_t>(row, 0); y < row + height; ++y)
        fillSpan(x, y, width);
}

void PaperRoll::fillSpan(int x, std::int64_t row, int width, bool black) {
    const int left = std::max(x, 0);
    // Added in 64 bits so that a large x plus width cannot overflow before the clip.
    const int right = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(x) + width, width_));
    if (left >= right || row < 0)
        return;
    extendTo(row + 1);
    if (row >= rows_)
        return;
    std::uint8_t* bits = bits_.data() + static_cast<std::size_t>(row) * stride_;
    for (int dot = left; dot < right;) {
        const int inByte = dot % 8;
        const int count = std::min(8 - inByte, right - dot);
        // Dots 3 to 5 give inByte 3 and count 3: 0x1F and the low byte 0xFC leave 0x1C.
        const auto mask = static_cast<std::uint8_t>((0xFF >> inByte) & (0xFF << (8 - inByte - count)));
        if (black)
            bits[dot / 8] |= mask;
        else
            bits[dot / 8] &= static_cast<std::uint8_t>(~mask);
        dot += count;
    }
}

void PaperRoll::orBits(int x, std::int64_t row, const std::uint8_t* source, int widthDots) {
    const int right = std::min(x + widthDots, width_);
    if (x < 0 || x >= right || row < 0)
        return;
    extendTo(row + 1);
    if (row >= rows_)
        return;
    std::uint8_t* bits = bits_.data() + static_cast<std::size_t>(row) * stride_;
    const int shift = x % 8;
    const int dots = right - x;
    for (int at = 0; at < dots; at += 8) {
        std::uint8_t value = source[at / 8];
        // Drops padding bits after the last dot: with 13 dots the second byte keeps its top five,
        // mask 0xF8.
        if (dots - at < 8)
            value &= static_cast<std::uint8_t>(0xFF << (8 - (dots - at)));
        const int target = (x + at) / 8;
        bits[target] |= static_cast<std::uint8_t>(value >> shift);
        // With shift 3, the low three bits of the source byte move to the top of the next one. The
        // stride test keeps them from spilling into the following row.
        if (shift != 0 && target + 1 < stride_)
            bits[target + 1] |= static_cast<std::uint8_t>(value << (8 - shift));
    }
}

bool PaperRoll::dot(int x, int row) const {
    if (x < 0 || x >= width_ || row < 0 || row >= rows_)
        return false;
    return (bits_[static_cast<std::size_t>(row) * stride_ + x / 8] & (0x80 >> (x % 8))) != 0;
}

// The row is not checked and must be below rows(). The pointer goes stale when the roll grows.
const std::uint8_t* PaperRoll::rowBits(int row) const {
    return bits_.data() + static_cast<std::size_t>(row) * stride_;
}

void PaperRoll::cutAt(std::int64_t row, bool partial) {
    const int at = static_cast<int>(std::min<std::int64_t>(row, maxRows));
    const int previous = cuts_.empty() ? 0 : cuts_.back().row;
    // Keeps the cuts in strictly rising order. Rows beyond the cap all become maxRows, so just the
    // first such cut is recorded.
    if (at <= previous)
        return;
    extendTo(at);
    cuts_.push_back({at, partial});
}

} // namespace kovra::preview
