/*
 * Draws printer characters with Pango and cairo as black-and-white cells and keeps them for the
 * rest of the process. The public lookups turn their arguments into a slot, a cell shape and a way
 * to get the text, then share glyphInSlot: a filled slot is answered without locking, an empty one
 * is drawn under the lock and then published. Arguments outside a code page or international set
 * go to the plain glyph lookup. The state is one static object, so GlyphCache objects share it.
 */
#include "till/preview/GlyphCache.h"

#include "platform/text/Codepage.h"
#include "till/preview/FontconfigStartup.h"
#include "till/preview/SingleByteCodePages.h"

#include <pango/pangocairo.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace kovra::preview {

namespace {

struct CellShape {
    int width;
    int height;
    int fontPixels;
};

// The Mono face gives Latin letters half the advance of a CJK character, so
// one pixel size fills both cell widths.
constexpr char fontFamily[] = "WenQuanYi Zen Hei Mono";
constexpr CellShape singleByteA{12, 24, 24};
// Half of 18 pixels is the 9-dot advance, as half of 24 is 12 for font A.
constexpr CellShape singleByteB{9, 17, 18};
constexpr CellShape doubleByte{24, 24, 24};

CellShape shapeOf(PrinterFont font, std::uint16_t code) {
    // Codes above 0xFF are double-byte characters and get the same 24 by 24 cell in both fonts.
    if (code > 0xFF)
        return doubleByte;
    return font == PrinterFont::a ? singleByteA : singleByteB;
}

std::string textOf(std::uint16_t code) {
    // Control codes and DEL become a blank cell.
    if (code < 0x20 || code == 0x7F)
        return " ";
    if (code < 0x80)
        return std::string(1, static_cast<char>(code));
    // A single byte from 0x80 up is only half of a GBK character, so it has no text here;
    // codePageGlyph is the way to the upper half of a code page.
    if (code <= 0xFF)
        return "?";
    // The lead byte goes first: 0xB0A1 becomes the bytes B0 A1.
    const char bytes[] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    std::string text = Codepage::gbkToUtf8(std::string_view(bytes, 2));
    // The three bytes are U+FFFD, the replacement character. A pair that does not convert shows a
    // question mark, still in a double-byte cell because the shape follows the code and not the
    // text.
    return text.empty() || text == "\xEF\xBF\xBD" ? "?" : text;
}

// The free function is part of the type, so the deleter stores nothing.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* object) const { Free(object); }
};
void unrefObject(void* object) {
    g_object_unref(object);
}
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Cairo = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
using FontDescription =
    std::unique_ptr<PangoFontDescription, Deleter<PangoFontDescription, pango_font_description_free>>;
using Object = std::unique_ptr<void, Deleter<void, unrefObject>>;

// The Pango objects that draw glyphs; used only under the cache's lock.
class GlyphRasteriser {
public:
    // The comma expression makes startFontconfig run before Pango creates its font map. fontMap_
    // is declared before context_, so it exists when the context is made from it and is released
    // after it.
    GlyphRasteriser()
        : fontMap_((startFontconfig(), pango_cairo_font_map_new())),
          context_(pango_font_map_create_context(static_cast<PangoFontMap*>(fontMap_.get()))) {
        // Thermal printers have no grey: draw with hard edges, as the printer's
        // own bitmap fonts look, instead of thresholding anti-aliased edges.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
        pango_cairo_context_set_font_options(context(), options);
        cairo_font_options_destroy(options);
    }

    DotMatrix draw(const std::string& text, CellShape shape) {
        DotMatrix cell(shape.width, shape.height);
        Surface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, shape.width, shape.height));
        Cairo cairo(cairo_create(surface.get()));
        Object layout(pango_layout_new(context()));
        PangoLayout* pangoLayout = static_cast<PangoLayout*>(layout.get());
        FontDescription description(pango_font_description_from_string(fontFamily));
        pango_font_description_set_absolute_size(description.get(), shape.fontPixels * PANGO_SCALE);
        pango_layout_set_font_description(pangoLayout, description.get());
        pango_layout_set_text(pangoLayout, text.c_str(), -1);
        placeInCell(cairo.get(), pangoLayout, shape);
        pango_cairo_show_layout(cairo.get(), pangoLayout);
        // Cairo may hold drawing back, so it has to be flushed before the pixels are read
        // directly.
        cairo_surface_flush(surface.get());
        copyDots(surface.get(), cell);
        return cell;
    }

private:
    PangoContext* context() { return static_cast<PangoContext*>(context_.get()); }

    // Centred both ways, so that where the face's line is taller than the
    // cell it loses as little above as below.
    static void placeInCell(cairo_t* cairo, PangoLayout* layout, CellShape shape) {
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        const double x = (shape.width - logical.width) / 2.0;
        const double y = (shape.height - logical.height) / 2.0;
        cairo_move_to(cairo, x, y);
    }

    static void copyDots(cairo_surface_t* surface, DotMatrix& cell) {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Cairo may pad its rows, so a row starts at y times the stride, not y times the width.
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < cell.height; ++y)
            for (int x = 0; x < cell.width; ++x)
                if (data[y * stride + x] >= 0x80)
                    cell.set(x, y);
    }

    Object fontMap_;
    Object context_;
};

constexpr std::size_t slotsPerFont = 0x10000;
// The upper halves of the code pages, then the international sets' dozen.
constexpr std::size_t codePageSlots = codePageCount * 128;
// Set numbers from here up have no slots; internationalGlyph sends them to the plain lookup.
constexpr int maxInternationalSets = 32;
constexpr std::size_t internationalSlots = maxInternationalSets * internationalPositionCount;
constexpr std::size_t singleByteSlotsPerFont = codePageSlots + internationalSlots;

using Slot = std::atomic<const Glyph*>;

struct CacheState {
    std::mutex lock;
    std::unique_ptr<GlyphRasteriser> rasteriser;
    std::vector<std::unique_ptr<Glyph>> glyphs;
    std::array<Slot, 2 * slotsPerFont> slots{};
    std::array<Slot, 2 * singleByteSlotsPerFont> singleByteSlots{};
};

CacheState& cacheState() {
    static CacheState state;
    return state;
}

// Double-byte characters look the same in both fonts, so they share a slot.
std::size_t slotOf(PrinterFont font, std::uint16_t code) {
    // Font B's own block is used for single bytes alone: 'A' is slot 0x41 in font A and 0x10041 in
    // font B, while 0xB0A1 is slot 0xB0A1 in both.
    const bool fontB = font == PrinterFont::b && code <= 0xFF;
    return (fontB ? slotsPerFont : 0) + code;
}

// `textOfSlot` is asked for the text only when the slot is empty.
template <typename TextOf>
const Glyph& glyphInSlot(Slot& slot, CellShape shape, TextOf textOfSlot) {
    // The acquire pairs with the release store below: a thread that sees the pointer also sees the
    // finished glyph behind it.
    if (const Glyph* drawn = slot.load(std::memory_order_acquire))
        return *drawn;
    CacheState& state = cacheState();
    std::lock_guard guard(state.lock);
    // Another thread may have filled the slot while this one waited for the lock; without this
    // second look the glyph would be drawn twice.
    if (const Glyph* drawn = slot.load(std::memory_order_acquire))
        return *drawn;
    if (!state.rasteriser)
        state.rasteriser = std::make_unique<GlyphRasteriser>();
    auto glyph = std::make_unique<Glyph>();
    // Runs with the lock held, and the mutex is not recursive, so textOfSlot must not call back
    // into the cache.
    glyph->utf8 = textOfSlot();
    glyph->cell = state.rasteriser->draw(glyph->utf8, shape);
    // Has to happen before the slot is filled: readers take no lock, so a published glyph must not
    // change any more.
    glyph->cell.packRows();
    // The vector owns the glyphs through pointers, so its growth moves the pointers and leaves the
    // glyphs in place. References handed out earlier stay valid as long as nothing is removed.
    const Glyph* kept = state.glyphs.emplace_back(std::move(glyph)).get();
    slot.store(kept, std::memory_order_release);
    return *kept;
}

Slot& singleByteSlot(PrinterFont font, std::size_t index) {
    return cacheState().singleByteSlots[(font == PrinterFont::b ? singleByteSlotsPerFont : 0) + index];
}

} // namespace

const Glyph& GlyphCache::glyph(PrinterFont font, std::uint16_t code) {
    return glyphInSlot(cacheState().slots[slotOf(font, code)], shapeOf(font, code),
                       [code] { return textOf(code); });
}

const Glyph& GlyphCache::codePageGlyph(PrinterFont font, int page, std::uint8_t byte) {
    if (page < 0 || page >= codePageCount || byte < 0x80)
        return glyph(font, '?');
    // Page 2, byte 0x82 gives 2 x 128 + 2 = 258; singleByteSlot adds the offset for font B.
    const std::size_t index = static_cast<std::size_t>(page) * 128 + (byte - 0x80);
    return glyphInSlot(singleByteSlot(font, index), shapeOf(font, byte),
                       [page, byte] { return codePageCharacter(page, byte); });
}

const Glyph& GlyphCache::internationalGlyph(PrinterFont font, int set, std::uint8_t byte) {
    const int position = internationalPosition(byte);
    // Set 0, and bytes that the sets do not replace, share the plain glyph's slot.
    if (set <= 0 || set >= maxInternationalSets || position < 0)
        return glyph(font, byte);
    // The international slots start behind those of the code pages, so the two kinds cannot
    // collide.
    const std::size_t index =
        codePageSlots + static_cast<std::size_t>(set * internationalPositionCount + position);
    return glyphInSlot(singleByteSlot(font, index), shapeOf(font, byte), [set, byte] {
        const std::string text = internationalCharacter(set, byte);
        // A set with no character for this position shows the byte's ASCII character.
        return text.empty() ? std::string(1, static_cast<char>(byte)) : text;
    });
}

} // namespace kovra::preview
