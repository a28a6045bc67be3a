/*
 * Carries out printer operations as dots on a paper roll and, side by side, as a text transcript.
 * Characters and column images gather in line_ until printLine draws them at row_, records their
 * text and feeds. Rasters, barcodes and module pictures print that line first and then draw
 * straight onto the roll. row_ is the top of whatever prints next and moves only through feed.
 * Raster bands add up to a pending size, which is written out before the next text line or marker
 * so that the transcript keeps the paper's order.
 */
#include "till/preview/PrintEngine.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kovra::preview {

namespace {

// Tab stops every eight font A columns, the printers' default.
constexpr int tabStopDots = 8 * 12;

std::string sizeText(int width, std::int64_t height) {
    return std::to_string(width) + "\u00D7" + std::to_string(height);
}

// Each dot twice across, for double-width raster bands.
std::vector<std::uint8_t> doubledDots(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> doubled(bytes.size() * 2);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // The highest bit goes first and each set bit adds two dots side by side: 0xA0 becomes
        // 0xCC00, stored as 0xCC and then 0x00.
        unsigned wide = 0;
        for (int bit = 7; bit >= 0; --bit)
            wide = wide << 2 | (((bytes[at] >> bit) & 1u) * 3u);
        doubled[2 * at] = static_cast<std::uint8_t>(wide >> 8);
        doubled[2 * at + 1] = static_cast<std::uint8_t>(wide & 0xFF);
    }
    return doubled;
}

} // namespace

PrintEngine::PrintEngine(int paperDots) : roll_(paperDots) {}

int PrintEngine::areaLeft() const {
    // Leaves at least one dot to the right of the margin, which areaWidth needs for a valid clamp
    // range; the roll itself must be at least one dot wide.
    return std::clamp(mode_.leftMargin, 0, roll_.width() - 1);
}

int PrintEngine::areaWidth() const {
    const int rest = roll_.width() - areaLeft();
    return mode_.areaWidth < 0 ? rest : std::clamp(mode_.areaWidth, 1, rest);
}

const Glyph& PrintEngine::glyphOf(std::uint16_t code) const {
    if (code > 0xFF)
        return GlyphCache::glyph(mode_.font, code);
    const auto byte = static_cast<std::uint8_t>(code);
    if (byte >= 0x80)
        return GlyphCache::codePageGlyph(mode_.font, mode_.codePage, byte);
    return GlyphCache::internationalGlyph(mode_.font, mode_.internationalSet, byte);
}

void PrintEngine::printCharacter(std::uint16_t code) {
    const Glyph& glyph = glyphOf(code);
    // Holds the turned picture until the line takes it over; until then item.dots points here so
    // that its width can be measured.
    std::optional<DotMatrix> turned;
    if (mode_.rotated)
        turned = glyph.cell.turnedClockwise();
    LineItem item;
    item.dots = turned ? &*turned : &glyph.cell;
    item.widthMultiplier = mode_.widthMultiplier;
    item.heightMultiplier = mode_.heightMultiplier;
    const int spacing = code <= 0xFF ? mode_.characterSpacing : 0;
    // Spacing is widened with the character: 12 dots plus 2 of spacing at double width advance 28.
    // The wrap test counts only the 24 dots of the picture, so the spacing may run past the right
    // edge.
    item.advance = (item.dots->width + spacing) * mode_.widthMultiplier;
    item.bold = mode_.bold;
    item.reverse = mode_.reverse;
    item.underlineDots = mode_.underlineDots;
    // Wrapping first: printing the line lets go of the pictures it kept.
    wrapUnlessFits(item.width());
    if (turned)
        item.dots = line_.keep(std::move(*turned));
    line_.place(item, glyph.utf8);
}

void PrintEngine::wrapUnlessFits(int width) {
    // Passing true matters after a cursor move of under 6 dots, which adds no text: the line still
    // counts as empty, but its cursor has to go back to 0.
    if (!line_.fits(width, areaWidth()))
        printLine(mode_.lineSpacing, true);
}

void PrintEngine::lineFeed() {
    printLine(mode_.lineSpacing, true);
}

void PrintEngine::printAndFeedDots(int dots) {
    printLine(dots, false);
}

void PrintEngine::printAndFeedLines(int lines) {
    if (lines <= 0) {
        printLine(0, false);
        return;
    }
    // With 3 lines at a spacing of 30 and text 24 dots high, this feeds 30 and the rest feeds 60,
    // with two empty lines in the transcript.
    printLine(mode_.lineSpacing, true);
    transcript_.addEmptyLines(static_cast<std::size_t>(lines - 1));
    feed(static_cast<std::int64_t>(lines - 1) * mode_.lineSpacing);
}

void PrintEngine::tab() {
    // A cursor already on a stop goes on to the next one: 95 moves to 96, but 96 moves to 192.
    // moveTo holds the result within the area.
    line_.moveTo((line_.cursor() / tabStopDots + 1) * tabStopDots, areaWidth());
}

void PrintEngine::moveToColumn(int dots) {
    // A target at or past the right edge is ignored rather than clamped; a negative one passes and
    // moveTo brings it to 0.
    if (dots < areaWidth())
        line_.moveTo(dots, areaWidth());
}

void PrintEngine::moveByDots(int dots) {
    const int target = line_.cursor() + dots;
    if (target >= 0 && target < areaWidth())
        line_.moveTo(target, areaWidth());
}

void PrintEngine::setUpsideDown(bool upsideDown) {
    // Like the alignment, taken only at the start of a line.
    if (line_.empty())
        mode_.upsideDown = upsideDown;
}

void PrintEngine::setAlignment(Alignment alignment) {
    // Printers take the alignment only at the start of a line.
    if (line_.empty())
        mode_.alignment = alignment;
}

// Expects bytesPerRow * rows bytes in data, a scaleX of 1 or 2 and a scaleY of at least 1. Dots
// beyond the area's right edge are cut off, not wrapped.
void PrintEngine::printRaster(int bytesPerRow, int rows, std::span<const std::uint8_t> data, int scaleX,
                              int scaleY) {
    printLine(0, false);
    const int width = std::min(bytesPerRow * 8 * scaleX, areaWidth());
    const int left = alignedLeft(width);
    const std::int64_t height = static_cast<std::int64_t>(rows) * scaleY;
    roll_.extendTo(row_ + height);
    // Source bytes needed per row, capped at what a row has: 48-byte rows doubled onto a 576-dot
    // area give min(48, 72) = 48, enough for 768 dots.
    const std::size_t usedBytes = static_cast<std::size_t>(std::min(bytesPerRow, (width + 7) / 8));
    std::vector<std::uint8_t> widened;
    // Stops at the roll's cap, so a huge declared height costs no drawing beyond it. With scaleY
    // 2, rows 6 and 7 both read source row 3.
    for (std::int64_t y = 0; y < height && row_ + y < PaperRoll::maxRows; ++y) {
        const std::uint8_t* source = data.data() + static_cast<std::size_t>(y / scaleY) * bytesPerRow;
        if (scaleX == 2) {
            widened = doubledDots(std::span(source, usedBytes));
            source = widened.data();
        }
        roll_.orBits(left, row_ + y, source, width);
    }
    // The transcript gets the full scaled width, even where the paper shows less of it.
    addImageToTranscript(bytesPerRow * 8 * scaleX, height);
    feed(height);
}

int PrintEngine::alignedLeft(int width) const {
    // A picture 200 dots wide in an area of 384 has 184 to spare and moves 92 when centred; one
    // wider than the area starts at its left edge.
    const int spare = std::max(areaWidth() - width, 0);
    return areaLeft() + (mode_.alignment == Alignment::centre  ? spare / 2
                         : mode_.alignment == Alignment::right ? spare
                                                               : 0);
}

bool PrintEngine::printBarcode(const LinearBarcode& barcode) {
    printLine(0, false);
    const BarcodeSettings& settings = mode_.barcode;
    // Multiplied in 64 bits and compared with the area first, so the later casts to int can't lose
    // anything. The buffered line has been printed by then even if the barcode is refused.
    const std::int64_t width = static_cast<std::int64_t>(barcode.modules.size()) * settings.moduleWidth;
    if (width > areaWidth())
        return false;
    const int left = alignedLeft(static_cast<int>(width));
    const bool above = settings.textPosition == BarcodeTextPosition::above ||
                       settings.textPosition == BarcodeTextPosition::both;
    const bool below = settings.textPosition == BarcodeTextPosition::below ||
                       settings.textPosition == BarcodeTextPosition::both;
    if (above)
        printBarcodeText(barcode.text, left, static_cast<int>(width));
    for (std::size_t module = 0; module < barcode.modules.size(); ++module)
        if (barcode.modules[module])
            roll_.fill(left + static_cast<int>(module) * settings.moduleWidth, row_, settings.moduleWidth,
                       settings.height);
    feed(settings.height);
    if (below)
        printBarcodeText(barcode.text, left, static_cast<int>(width));
    return true;
}

// Uses a line of its own, so line_ stays as it is and the text does not reach the transcript.
void PrintEngine::printBarcodeText(const std::string& text, int left, int width) {
    PrintLine line;
    for (const char character : text) {
        const auto byte = static_cast<std::uint8_t>(character);
        const Glyph& glyph = GlyphCache::glyph(mode_.barcode.textFont, byte < 0x80 ? byte : '?');
        LineItem item;
        item.dots = &glyph.cell;
        item.advance = glyph.cell.width;
        line.place(item, glyph.utf8);
    }
    // A fresh mode keeps the text upright even while upside-down printing is on.
    PrintMode centred;
    centred.alignment = Alignment::centre;
    const int height = line.height();
    line.drawOn(roll_, row_, centred, left, width);
    feed(height);
}

bool PrintEngine::printModules(const DotMatrix& modules, int scaleX, int scaleY, int quietDots) {
    printLine(0, false);
    const std::int64_t width = static_cast<std::int64_t>(modules.width) * scaleX + 2 * quietDots;
    if (width > areaWidth())
        return false;
    // The alignment places the symbol together with its blank border; 25 modules at scale 4 with 8
    // quiet dots take 116 dots, and the first module starts 8 in.
    const int left = alignedLeft(static_cast<int>(width)) + quietDots;
    const std::int64_t top = row_ + quietDots;
    for (int y = 0; y < modules.height && top + static_cast<std::int64_t>(y) * scaleY < PaperRoll::maxRows;
         ++y)
        for (int x = 0; x < modules.width;) {
            if (!modules.at(x, y)) {
                ++x;
                continue;
            }
            // Neighbouring dark modules are drawn as one rectangle: columns 3 to 5 at scale 4 make
            // a single fill 12 dots wide.
            const int start = x;
            while (x < modules.width && modules.at(x, y))
                ++x;
            roll_.fill(left + start * scaleX, top + static_cast<std::int64_t>(y) * scaleY,
                       (x - start) * scaleX, scaleY);
        }
    feed(static_cast<std::int64_t>(modules.height) * scaleY + 2 * quietDots);
    return true;
}

void PrintEngine::bufferColumnImage(DotMatrix image) {
    // An empty picture must not enter the line, which would then no longer count as empty and
    // would refuse a new alignment.
    if (image.width == 0 || image.height == 0)
        return;
    // Wrapping first: printing the line lets go of the pictures it kept.
    wrapUnlessFits(image.width);
    LineItem item;
    item.dots = line_.keep(std::move(image));
    item.advance = item.dots->width;
    line_.place(item, "");
}

void PrintEngine::cut(bool partial) {
    printLine(0, false);
    roll_.cutAt(row_, partial);
    writeMarker(partial ? "partial cut" : "cut");
}

void PrintEngine::marker(std::string_view name) {
    writeMarker(name);
}

void PrintEngine::initialise() {
    // Buffered characters are dropped unprinted, while the paper, the row and the transcript carry
    // on.
    line_.clear();
    mode_ = PrintMode{};
    symbols_ = SymbolStore{};
    graphic_ = BufferedGraphic{};
}

void PrintEngine::finish() {
    if (!line_.text().empty())
        writeMarker("unprinted " + line_.text());
    line_.clear();
    if (roll_.truncated())
        writeMarker("truncated");
    flushImageMarker();
}

void PrintEngine::printLine(int minimumFeed, bool always) {
    if (line_.empty() && !always) {
        feed(minimumFeed);
        return;
    }
    const int height = line_.height();
    line_.drawOn(roll_, row_, mode_, areaLeft(), areaWidth());
    // Bands printed earlier lie above this line, so their marker has to come before its text.
    flushImageMarker();
    transcript_.addLine(line_.text());
    line_.clear();
    feed(std::max(minimumFeed, height));
}

// A logo arrives as a run of bands; the transcript shows the picture they make.
void PrintEngine::addImageToTranscript(int width, std::int64_t height) {
    // Bands of equal width add up, so two of 384 by 24 become one image of 384 by 48, even with
    // blank feeds between them; another width starts a new image.
    if (pendingImageHeight_ > 0 && width != pendingImageWidth_)
        flushImageMarker();
    pendingImageWidth_ = width;
    pendingImageHeight_ += height;
}

void PrintEngine::flushImageMarker() {
    if (pendingImageHeight_ > 0)
        transcript_.addMarker("image " + sizeText(pendingImageWidth_, pendingImageHeight_));
    pendingImageHeight_ = 0;
}

void PrintEngine::writeMarker(std::string_view marker) {
    flushImageMarker();
    transcript_.addMarker(marker);
}

void PrintEngine::feed(std::int64_t dots) {
    // Paper never moves back, and stopping one row past the cap keeps row_ from growing without
    // end.
    row_ = std::min<std::int64_t>(row_ + std::max<std::int64_t>(dots, 0), PaperRoll::maxRows + 1);
    roll_.extendTo(row_);
}

} // namespace kovra::preview
