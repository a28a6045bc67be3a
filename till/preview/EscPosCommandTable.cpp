/*
 * Turns a command's prefix and code byte into a table row that tells how many parameter bytes
 * follow and what they do to a PrintEngine. The rows sit in one constant array; the first lookup
 * builds a 1024-slot index over it, and later lookups read one slot. The actions either change
 * settings on the engine or tell it to print, feed, cut or note a marker. They index their
 * parameters without looking at the size, so a caller has to measure with the row's length rule
 * first and pass that many bytes.
 */
#include "till/preview/EscPosCommandTable.h"

#include "till/preview/EscPosParameterLengths.h"
#include "till/preview/GraphicsCommands.h"
#include "till/preview/PrintEngine.h"
#include "till/preview/SymbolCommands.h"

#include <algorithm>
#include <array>
#include <string>

namespace kovra::preview {

namespace {

using namespace parameterLength;
using Parameters = std::span<const std::uint8_t>;

int word(Parameters parameters, std::size_t at) {
    return parameters[at] + 256 * parameters[at + 1];
}

// Many switches take either a small number or its ASCII digit.
int digitOrNumber(std::uint8_t value) {
    // '1' is byte 49 and gives 1, just as byte 1 does. Bytes outside '0' to '9' come back
    // unchanged, so 'A' stays 65 and has to be caught by the caller's own range check.
    return value >= '0' && value <= '9' ? value - '0' : value;
}

// One byte sets five attributes together, and a clear bit resets its attribute, so bold,
// underline, font and size chosen earlier by their own commands are overwritten. 0x38 gives font
// A, bold, double height, double width and no underline.
void setPrintModes(PrintEngine& engine, Parameters p) {
    PrintMode& mode = engine.mode();
    mode.font = (p[0] & 0x01) ? PrinterFont::b : PrinterFont::a;
    mode.bold = (p[0] & 0x08) != 0;
    mode.heightMultiplier = (p[0] & 0x10) ? 2 : 1;
    mode.widthMultiplier = (p[0] & 0x20) ? 2 : 1;
    mode.underlineDots = (p[0] & 0x80) ? 1 : 0;
}

void setUnderline(PrintEngine& engine, Parameters p) {
    const int dots = digitOrNumber(p[0]);
    // A number above 2 leaves the underline as it was instead of switching it off.
    if (dots <= 2)
        engine.mode().underlineDots = dots;
}

void setFont(PrintEngine& engine, Parameters p) {
    const int font = digitOrNumber(p[0]);
    // 1 and 2 both select font B; a higher number keeps the current font.
    if (font <= 2)
        engine.mode().font = font == 0 ? PrinterFont::a : PrinterFont::b;
}

void setAlignment(PrintEngine& engine, Parameters p) {
    static constexpr Alignment alignments[] = {Alignment::left, Alignment::centre, Alignment::right};
    const int alignment = digitOrNumber(p[0]);
    // The check also keeps the index inside the three-entry table. digitOrNumber cannot return a
    // negative number, so the upper bound is enough.
    if (alignment <= 2)
        engine.setAlignment(alignments[alignment]);
}

void setCharacterSize(PrintEngine& engine, Parameters p) {
    // Width comes from bits 4 to 6 and height from bits 0 to 2, both counted from zero: 0x11 means
    // 2 by 2 and 0x70 means 8 wide, 1 high. The masks drop bits 3 and 7, so the multipliers stay
    // within 1 to 8.
    engine.mode().widthMultiplier = ((p[0] >> 4) & 0x07) + 1;
    engine.mode().heightMultiplier = (p[0] & 0x07) + 1;
}

// ESC * columns: eight or twenty-four dots tall, most significant bit at the
// top; the low densities stretch each dot as the printer's coarser grid does.
void bufferColumnImage(PrintEngine& engine, Parameters p) {
    const int mode = p[0];
    // The length rule columnImage tests for the same two modes. The two places must agree on the
    // bytes per column, or the reads below would run past the parameters.
    const bool tall = mode == 32 || mode == 33;
    const int bytesPerColumn = tall ? 3 : 1;
    const int scaleX = (mode == 0 || mode == 32) ? 2 : 1;
    // Both kinds end up 24 dots tall: 24 bits x 1 or 8 bits x 3.
    const int scaleY = tall ? 1 : 3;
    // The declared count can reach 65535. The cap is taken before the widening, so the stretched
    // image is at most as wide as the widest paper and its memory stays bounded; columns beyond it
    // are dropped.
    const int columns = std::min(word(p, 1), PaperRoll::maxWidthDots / scaleX);
    DotMatrix image(columns * scaleX, bytesPerColumn * 8 * scaleY);
    // The column data starts at byte 3, after m nL nH. In mode 33, column 2 and bit 10 read byte 3
    // + 2 x 3 + 1 = 10 with mask 0x80 >> 2 = 0x20, and set the dot at x 2, y 10.
    for (int column = 0; column < columns; ++column)
        for (int bit = 0; bit < bytesPerColumn * 8; ++bit)
            if (p[3 + column * bytesPerColumn + bit / 8] & (0x80 >> (bit % 8)))
                for (int dy = 0; dy < scaleY; ++dy)
                    for (int dx = 0; dx < scaleX; ++dx)
                        image.set(column * scaleX + dx, bit * scaleY + dy);
    engine.bufferColumnImage(std::move(image));
}

void cutPaper(PrintEngine& engine, Parameters p) {
    const int mode = p[0];
    // p[1] exists for these modes because the cut length rule counts two bytes for them. The feed
    // must come before the cut, so that the fed paper belongs to the piece being cut off.
    if (mode == 65 || mode == 66)
        engine.printAndFeedDots(p[1]);
    // A mode that is not listed here makes a full cut, unknown numbers included, so the receipt
    // still ends.
    const bool partial = mode == 1 || mode == 49 || mode == 66 || mode == 98 || mode == 104;
    engine.cut(partial);
}

void printRaster(PrintEngine& engine, Parameters p) {
    // p[0] is the '0' that rasterImage requires, so the scale is in p[1]. Bit 0 doubles the width
    // and bit 1 the height: 3 or '3' doubles both. The picture's rows start after the six header
    // bytes.
    const int scale = digitOrNumber(p[1]) & 0x03;
    engine.printRaster(word(p, 2), word(p, 4), p.subspan(6), (scale & 1) ? 2 : 1, (scale & 2) ? 2 : 1);
}

// GS ( x: the function letter picks the family.
void parenthesisedFunction(PrintEngine& engine, Parameters p) {
    // The handlers get the whole span, with the family letter and the two length bytes still in
    // front. Other letters have no effect on the engine.
    if (p[0] == 'k')
        twoDimensionalSymbolCommand(engine, p);
    else if (p[0] == 'L')
        graphicsCommand(engine, p);
}

void setBarcodeTextPosition(PrintEngine& engine, Parameters p) {
    // Indexed by the command's number, so the order matters: 2 or '2' puts the text below the
    // bars.
    static constexpr BarcodeTextPosition positions[] = {BarcodeTextPosition::none, BarcodeTextPosition::above,
                                                        BarcodeTextPosition::below,
                                                        BarcodeTextPosition::both};
    const int position = digitOrNumber(p[0]);
    if (position <= 3)
        engine.mode().barcode.textPosition = positions[position];
}

void setBarcodeTextFont(PrintEngine& engine, Parameters p) {
    const int font = digitOrNumber(p[0]);
    // Unlike ESC M, 2 is not accepted here and leaves the text font unchanged.
    if (font <= 1)
        engine.mode().barcode.textFont = font == 0 ? PrinterFont::a : PrinterFont::b;
}

void setBarcodeHeight(PrintEngine& engine, Parameters p) {
    // Zero would leave no bars, so it is ignored and the earlier height stays. The byte is a plain
    // number, not a digit: 48 means 48 dots.
    if (p[0] >= 1)
        engine.mode().barcode.height = p[0];
}

// GS w: 2 to 6 dots a module; some printers also take 1 and up to 8 wide.
void setBarcodeModuleWidth(PrintEngine& engine, Parameters p) {
    // Out-of-range widths keep the earlier one. ASCII digits are not converted, so '2', which is
    // 50, is ignored.
    if (p[0] >= 1 && p[0] <= 8)
        engine.mode().barcode.moduleWidth = p[0];
}

// The rows, by prefix and code. Commands with no action are skipped by
// their length: the preview keeps no state that they change.
constexpr EscPosCommand commands[] = {
    {ESC, 0x0C, fixed<0>, nullptr},
    {ESC, ' ', fixed<1>, [](PrintEngine& e, Parameters p) { e.mode().characterSpacing = p[0]; }},
    {ESC, '!', fixed<1>, setPrintModes},
    {ESC, '$', fixed<2>, [](PrintEngine& e, Parameters p) { e.moveToColumn(word(p, 0)); }},
    {ESC, '%', fixed<1>, nullptr},
    {ESC, '&', userCharacters, nullptr},
    {ESC, '(', parenthesised, nullptr},
    {ESC, '*', columnImage, bufferColumnImage},
    {ESC, '-', fixed<1>, setUnderline},
    {ESC, '2', fixed<0>,
     [](PrintEngine& e, Parameters) { e.mode().lineSpacing = PrintMode::defaultLineSpacing; }},
    {ESC, '3', fixed<1>, [](PrintEngine& e, Parameters p) { e.mode().lineSpacing = p[0]; }},
    {ESC, '<', fixed<0>, nullptr},
    {ESC, '=', fixed<1>, nullptr},
    {ESC, '?', fixed<1>, nullptr},
    {ESC, '@', fixed<0>, [](PrintEngine& e, Parameters) { e.initialise(); }},
    {ESC, 'B', fixed<2>, [](PrintEngine& e, Parameters) { e.marker("beep"); }},
    // The kitchen printers' alert (ESC C m t n), not the page length of
    // impact printers.
    {ESC, 'C', fixed<3>, [](PrintEngine& e, Parameters) { e.marker("alert"); }},
    {ESC, 'D', tabPositions, nullptr},
    {ESC, 'E', fixed<1>, [](PrintEngine& e, Parameters p) { e.mode().bold = (p[0] & 1) != 0; }},
    {ESC, 'G', fixed<1>, [](PrintEngine& e, Parameters p) { e.mode().bold = (p[0] & 1) != 0; }},
    {ESC, 'J', fixed<1>, [](PrintEngine& e, Parameters p) { e.printAndFeedDots(p[0]); }},
    {ESC, 'K', fixed<1>, [](PrintEngine& e, Parameters) { e.printAndFeedDots(0); }},
    {ESC, 'L', fixed<0>, nullptr},
    {ESC, 'M', fixed<1>, setFont},
    {ESC, 'R', fixed<1>, [](PrintEngine& e, Parameters p) { e.mode().internationalSet = p[0]; }},
    {ESC, 'S', fixed<0>, nullptr},
    {ESC, 'T', fixed<1>, nullptr},
    {ESC, 'U', fixed<1>, nullptr},
    {ESC, 'V', fixed<1>,
     [](PrintEngine& e, Parameters p) {
         // 1 and 2 count as the same quarter turn; 0 and other numbers switch it off.
         e.mode().rotated = digitOrNumber(p[0]) == 1 || digitOrNumber(p[0]) == 2;
     }},
    {ESC, 'W', fixed<8>, nullptr},
    {ESC, '\\', fixed<2>,
     [](PrintEngine& e, Parameters p) { e.moveByDots(static_cast<std::int16_t>(word(p, 0))); }},
    {ESC, 'a', fixed<1>, setAlignment},
    {ESC, 'c', fixed<2>, nullptr},
    {ESC, 'd', fixed<1>, [](PrintEngine& e, Parameters p) { e.printAndFeedLines(p[0]); }},
    {ESC, 'e', fixed<1>, [](PrintEngine& e, Parameters) { e.printAndFeedDots(0); }},
    {ESC, 'i', fixed<0>, [](PrintEngine& e, Parameters) { e.cut(false); }},
    {ESC, 'm', fixed<0>, [](PrintEngine& e, Parameters) { e.cut(true); }},
    {ESC, 'p', fixed<3>, [](PrintEngine& e, Parameters) { e.marker("drawer"); }},
    {ESC, 'r', fixed<1>, nullptr},
    {ESC, 't', fixed<1>, [](PrintEngine& e, Parameters p) { e.mode().codePage = p[0]; }},
    {ESC, 'u', fixed<1>, nullptr},
    {ESC, 'v', fixed<0>, nullptr},
    {ESC, '{', fixed<1>, [](PrintEngine& e, Parameters p) { e.setUpsideDown((p[0] & 1) != 0); }},

    {GS, '!', fixed<1>, setCharacterSize},
    {GS, '$', fixed<2>, nullptr},
    {GS, '(', parenthesised, parenthesisedFunction},
    {GS, '*', downloadedImage, nullptr},
    {GS, '/', fixed<1>, nullptr},
    {GS, '8', longGraphics, longGraphicsCommand},
    {GS, ':', fixed<0>, nullptr},
    {GS, 'B', fixed<1>, [](PrintEngine& e, Parameters p) { e.mode().reverse = (p[0] & 1) != 0; }},
    {GS, 'C', counter, nullptr},
    {GS, 'E', fixed<1>, nullptr},
    {GS, 'H', fixed<1>, setBarcodeTextPosition},
    {GS, 'I', fixed<1>, nullptr},
    {GS, 'L', fixed<2>, [](PrintEngine& e, Parameters p) { e.mode().leftMargin = word(p, 0); }},
    {GS, 'P', fixed<2>, nullptr},
    {GS, 'T', fixed<1>, nullptr},
    {GS, 'V', cut, cutPaper},
    {GS, 'W', fixed<2>, [](PrintEngine& e, Parameters p) { e.mode().areaWidth = word(p, 0); }},
    {GS, '\\', fixed<2>, nullptr},
    {GS, '^', fixed<3>, nullptr},
    {GS, 'a', fixed<1>, nullptr},
    {GS, 'b', fixed<1>, nullptr},
    {GS, 'c', fixed<0>, nullptr},
    {GS, 'f', fixed<1>, setBarcodeTextFont},
    {GS, 'g', maintenanceCounter, nullptr},
    {GS, 'h', fixed<1>, setBarcodeHeight},
    {GS, 'k', barcode, printBarcodeCommand},
    {GS, 'r', fixed<1>, nullptr},
    {GS, 'v', rasterImage, printRaster},
    {GS, 'w', fixed<1>, setBarcodeModuleWidth},
    {GS, 'z', fixed<3>, nullptr},

    {FS, '!', fixed<1>, nullptr},
    {FS, '&', fixed<0>, [](PrintEngine& e, Parameters) { e.mode().doubleByteText = true; }},
    {FS, '(', parenthesised, nullptr},
    {FS, '-', fixed<1>, nullptr},
    {FS, '.', fixed<0>, [](PrintEngine& e, Parameters) { e.mode().doubleByteText = false; }},
    {FS, '2', fixed<74>, nullptr},
    {FS, '?', fixed<2>, nullptr},
    {FS, 'C', fixed<1>, nullptr},
    {FS, 'S', fixed<2>, nullptr},
    {FS, 'W', fixed<1>, nullptr},
    {FS, 'g', nvUserMemory, nullptr},
    {FS, 'p', fixed<2>, nullptr},
    {FS, 'q', nvImages, nullptr},

    {DLE, 0x04, fixed<1>, nullptr},
    {DLE, 0x05, fixed<1>, nullptr},
    {DLE, 0x14, realTimeRequest, nullptr},
};

// Gives each known prefix its own block of 256 slots. buildIndex uses the result unchecked, so a
// new prefix in the table needs a case here and a larger CommandIndex.
int prefixIndex(std::uint8_t prefix) {
    switch (prefix) {
    case ESC:
        return 0;
    case GS:
        return 1;
    case FS:
        return 2;
    case DLE:
        return 3;
    default:
        return -1;
    }
}

using CommandIndex = std::array<const EscPosCommand*, 4 * 256>;

// Slots without a command stay null from the braces. ESC '@' lands in slot 0 x 256 + 64 = 64 and
// GS 'V' in 256 + 86 = 342. If two rows had the same prefix and code, the later one would win. The
// stored pointers stay valid because the rows have static storage.
CommandIndex buildIndex() {
    CommandIndex index{};
    for (const EscPosCommand& command : commands)
        index[prefixIndex(command.prefix) * 256 + command.code] = &command;
    return index;
}

} // namespace

// The index is a local static, so the language lets one thread build it while others wait. An
// unknown prefix has to return before the indexing, since row -1 would point in front of the
// array; for the others, a one-byte code keeps the slot below 1024.
const EscPosCommand* findEscPosCommand(std::uint8_t prefix, std::uint8_t code) {
    static const CommandIndex index = buildIndex();
    const int row = prefixIndex(prefix);
    return row < 0 ? nullptr : index[row * 256 + code];
}

} // namespace kovra::preview
