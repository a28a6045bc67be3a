#pragma once

#include <cstdint>
#include <vector>

namespace kovra::preview {

// Where the paper was cut: the row above which the cut runs.
struct PaperCut {
    int row = 0;
    bool partial = false;
};

// The printed paper as one-bit rows, packed eight dots a byte with the
// leftmost dot in the high bit and 1 for a black dot, the layout of raster
// band data. Its length is capped so that no stream can make it huge: dots
// below the cap are dropped and the roll says it was truncated.
class PaperRoll {
public:
    // About fourteen metres of paper at 8 dots a millimetre.
    static constexpr int maxRows = 100000;
    static constexpr int maxWidthDots = 4096;
    static constexpr int initialRows = 4096;

    explicit PaperRoll(int widthDots);

    int width() const { return width_; }
    int rows() const { return rows_; }
    int bytesPerRow() const { return stride_; }
    bool truncated() const { return truncated_; }
    const std::vector<PaperCut>& cuts() const { return cuts_; }

    // Makes the roll at least `rows` long (up to the cap).
    void extendTo(std::int64_t rows);
    // Dots outside the roll are ignored.
    void setDot(int x, std::int64_t row);
    void fill(int x, std::int64_t row, int width, int height);
    // Sets or clears the dots from x up to x + width on one row.
    void fillSpan(int x, std::int64_t row, int width, bool black = true);
    // Ors `widthDots` packed dots (raster layout) into a row from dot x on.
    void orBits(int x, std::int64_t row, const std::uint8_t* bits, int widthDots);
    bool dot(int x, int row) const;
    const std::uint8_t* rowBits(int row) const;

    // A cut at a row where the paper was already cut, or before anything was
    // fed, cuts off no paper and is not recorded.
    void cutAt(std::int64_t row, bool partial);

private:
    int width_;
    int stride_;
    int rows_ = 0;
    bool truncated_ = false;
    std::vector<std::uint8_t> bits_;
    std::vector<PaperCut> cuts_;
};

} // namespace kovra::preview
