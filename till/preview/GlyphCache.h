#pragma once

#include "till/preview/DotMatrix.h"

#include <cstdint>
#include <string>

namespace kovra::preview {

// The printer's resident fonts. Font A cells are 12 x 24 dots for a
// single-byte character and 24 x 24 for a double-byte (GBK) one; font B
// shrinks single-byte characters to 9 x 17 and leaves double-byte ones as
// they are, as the Chinese printers do.
enum class PrinterFont : std::uint8_t { a, b };

// One character of the printer's code page as the printer draws it, in its
// cell at the normal size, and as text for the transcript.
struct Glyph {
    DotMatrix cell;
    std::string utf8;
};

// Glyphs drawn once per process with a real font (WenQuanYi Zen Hei Mono,
// through Pango and Cairo) and kept for the life of the process; the code
// page has a bounded number of characters, so the cache is bounded too.
// Safe to use from several threads: one lock covers the cache and every
// Pango, Cairo and fontconfig object behind it.
class GlyphCache {
public:
    // `code` is a single byte (below 0x100) or a GBK lead byte and trail
    // byte as lead << 8 | trail. A code that the code page does not map is
    // drawn as '?'. The glyph stays valid for the life of the process.
    static const Glyph& glyph(PrinterFont font, std::uint16_t code);
    // A byte of 0x80 and above in the single-byte code page `page` (ESC t).
    static const Glyph& codePageGlyph(PrinterFont font, int page, std::uint8_t byte);
    // An ASCII byte that the international set `set` (ESC R) replaces.
    static const Glyph& internationalGlyph(PrinterFont font, int set, std::uint8_t byte);
};

} // namespace kovra::preview
