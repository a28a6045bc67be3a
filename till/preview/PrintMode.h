#pragma once

#include "till/preview/GlyphCache.h"

namespace kovra::preview {

enum class Alignment { left, centre, right };

// Where GS H prints the human-readable line of a barcode.
enum class BarcodeTextPosition { none, above, below, both };

// GS h, GS w, GS H and GS f: how barcodes print. Dots as the printer counts them.
struct BarcodeSettings {
    int height = 162;
    int moduleWidth = 3;
    BarcodeTextPosition textPosition = BarcodeTextPosition::none;
    PrinterFont textFont = PrinterFont::a;
};

// The settings that ESC @ restores, as a printer keeps them between lines.
struct PrintMode {
    static constexpr int defaultLineSpacing = 30;

    PrinterFont font = PrinterFont::a;
    int widthMultiplier = 1;
    int heightMultiplier = 1;
    bool bold = false;
    int underlineDots = 0;
    bool reverse = false;
    Alignment alignment = Alignment::left;
    int lineSpacing = defaultLineSpacing;
    int characterSpacing = 0;
    int leftMargin = 0;
    // Printing area width; -1 until set, meaning the rest of the paper.
    int areaWidth = -1;
    // Off after FS .: bytes of 0x80 and above are then single-byte
    // characters instead of GBK lead bytes.
    bool doubleByteText = true;
    // ESC t: the single-byte code page for bytes of 0x80 and above while
    // double-byte text is off; 0 is PC437.
    int codePage = 0;
    // ESC R: the international character set that replaces a dozen ASCII
    // characters; 0 is the USA, which replaces none.
    int internationalSet = 0;
    // ESC V: characters turned 90 degrees clockwise.
    bool rotated = false;
    // ESC {: lines printed upside down.
    bool upsideDown = false;
    BarcodeSettings barcode;
};

} // namespace kovra::preview
