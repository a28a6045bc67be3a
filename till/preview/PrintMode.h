#pragma once

#include "till/preview/GlyphCache.h"

namespace kovra::preview {

enum class Alignment { left, centre, right };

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
};

} // namespace kovra::preview
