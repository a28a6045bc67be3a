#pragma once

#include "till/preview/BufferedGraphic.h"
#include "till/preview/LinearBarcode.h"
#include "till/preview/PaperRoll.h"
#include "till/preview/PrintLine.h"
#include "till/preview/PrintMode.h"
#include "till/preview/SymbolStore.h"
#include "till/preview/Transcript.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace kovra::preview {

// The printer mechanism that the commands drive: the mode, the line buffer,
// the paper and the transcript. Commands arrive already cut from the stream
// (see EscPosCommandTable); this class only carries them out.
class PrintEngine {
public:
    explicit PrintEngine(int paperDots);

    PrintMode& mode() { return mode_; }
    PaperRoll& roll() { return roll_; }
    const PaperRoll& roll() const { return roll_; }
    // Complete once finish() has run.
    Transcript& transcript() { return transcript_; }
    SymbolStore& symbols() { return symbols_; }
    BufferedGraphic& graphic() { return graphic_; }

    // A character of the code page: a single byte (of the code page that
    // ESC t chose, from 0x80 on), or a GBK lead and trail byte as
    // lead << 8 | trail. Wraps to a new line at the right margin.
    void printCharacter(std::uint16_t code);
    // LF: prints the line (an empty one too) and feeds one line.
    void lineFeed();
    // ESC J n: prints what is buffered and feeds `dots`.
    void printAndFeedDots(int dots);
    // ESC d n: prints what is buffered and feeds `lines` lines.
    void printAndFeedLines(int lines);
    void tab();
    void moveToColumn(int dots);
    void moveByDots(int dots);
    void setAlignment(Alignment alignment);
    // ESC {: the lines from the next one on print turned half round.
    void setUpsideDown(bool upsideDown);
    // GS v 0: `bytesPerRow` x `rows` of band data, printed at once.
    void printRaster(int bytesPerRow, int rows, std::span<const std::uint8_t> data, int scaleX, int scaleY);
    // ESC *: a column-format image that waits in the line buffer.
    void bufferColumnImage(DotMatrix image);
    // GS k: the bars, GS w dots a module and GS h tall, with the
    // human-readable line where GS H puts it. Like the printers, prints
    // nothing and answers false when the barcode is wider than the area.
    bool printBarcode(const LinearBarcode& barcode);
    // A 2-D symbol or a graphic, each module `scaleX` x `scaleY` dots, with
    // `quietDots` of blank paper on every side, placed by the alignment.
    // Prints nothing and answers false when it is wider than the area.
    bool printModules(const DotMatrix& modules, int scaleX, int scaleY, int quietDots);
    void cut(bool partial);
    void marker(std::string_view name);
    void initialise();
    // The end of the stream: what is still buffered stays unprinted, as on
    // a printer that waits for the line's end.
    void finish();

private:
    int areaLeft() const;
    int areaWidth() const;
    // The glyph of a character in the code page and international set chosen.
    const Glyph& glyphOf(std::uint16_t code) const;
    // The left edge of something `width` dots wide placed by the alignment.
    int alignedLeft(int width) const;
    // The human-readable line of a barcode, centred over `width` dots from `left`.
    void printBarcodeText(const std::string& text, int left, int width);
    // Prints the buffer when it holds anything (or when `always`) and feeds
    // at least `minimumFeed`, at least the line's own height.
    void printLine(int minimumFeed, bool always);
    void feed(std::int64_t dots);
    // Prints the line first when `width` more dots do not fit on it.
    void wrapUnlessFits(int width);
    void addImageToTranscript(int width, std::int64_t height);
    void flushImageMarker();
    void writeMarker(std::string_view marker);

    PrintMode mode_;
    PaperRoll roll_;
    PrintLine line_;
    Transcript transcript_;
    SymbolStore symbols_;
    BufferedGraphic graphic_;
    std::int64_t row_ = 0;
    int pendingImageWidth_ = 0;
    std::int64_t pendingImageHeight_ = 0;
};

} // namespace kovra::preview
