/*
 * Turns the symbology byte and data of a barcode command into a row of bars, with zint doing the
 * encoding. encodeLinearBarcode maps the byte to a Kind, zintInput checks the data against that
 * kind's rules and picks the zint symbology and text, and modulesOf reads the bars back from the
 * bitmap zint draws. Data refused on the way comes out as an empty optional. barcodeKindName goes
 * through the same kindOf, so the name and the bars agree on the symbology.
 */
#include "till/preview/LinearBarcode.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace kovra::preview {

namespace {

// The order is that of the tables in kindOf and barcodeKindName; the latter is indexed by
// enumerator value, so other stays last and has no entry there.
enum class Kind { upcA, upcE, ean13, ean8, code39, itf, codabar, code93, code128, other };

// GS k m 0 to 6 are the NUL-ended forms of m 65 to 71.
Kind kindOf(std::uint8_t m) {
    static constexpr Kind kinds[] = {Kind::upcA, Kind::upcE,    Kind::ean13,  Kind::ean8,   Kind::code39,
                                     Kind::itf,  Kind::codabar, Kind::code93, Kind::code128};
    // 4 and 69 both give index 4, CODE39. 7 to 64 come out negative and 74 gives 9, so both ends
    // fall to other.
    const int index = m <= 6 ? m : m - 65;
    return index >= 0 && index < 9 ? kinds[index] : Kind::other;
}

// True for empty text as well, which is why zintInput tests for emptiness separately.
bool allDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool lengthIn(const std::string& text, std::initializer_list<std::size_t> lengths) {
    return std::find(lengths.begin(), lengths.end(), text.size()) != lengths.end();
}

struct ZintInput {
    int symbology = 0;
    std::string text;
};

// CODE128 as the printers take it: "{A", "{B" or "{C" first, "{" and a
// letter to change code set, "{{" for the brace itself; in code set C a
// byte is a pair of digits. Function characters are left out: the reader
// sees the same text without them. Empty when the data breaks those rules.
std::optional<std::string> code128Text(std::span<const std::uint8_t> data) {
    if (data.size() < 2 || data[0] != '{' || data[1] < 'A' || data[1] > 'C')
        return std::nullopt;
    char set = static_cast<char>(data[1]);
    std::string text;
    for (std::size_t at = 2; at < data.size(); ++at) {
        const std::uint8_t byte = data[at];
        // A brace as the very last byte starts no escape and falls to the checks below: set B
        // takes it as text, sets A and C refuse it. In set C the brace is 123, above the highest
        // pair 99, so an escape is never mistaken for digits.
        if (byte == '{' && at + 1 < data.size()) {
            const std::uint8_t next = data[++at];
            if (next >= 'A' && next <= 'C')
                set = static_cast<char>(next);
            else if (next == '{')
                text += '{';
            else if (next != '1' && next != '2' && next != '3' && next != '4' && next != 'S')
                return std::nullopt;
            continue;
        }
        if (set == 'C') {
            if (byte > 99)
                return std::nullopt;
            // Byte 7 becomes "07", so the leading zero of a pair survives.
            text += static_cast<char>('0' + byte / 10);
            text += static_cast<char>('0' + byte % 10);
        } else if ((set == 'A' && byte > 0x5F) || (set == 'B' && (byte < 0x20 || byte > 0x7F))) {
            return std::nullopt;
        } else {
            text += static_cast<char>(byte);
        }
    }
    // "{B{1" passes every check above yet leaves nothing to encode.
    if (text.empty())
        return std::nullopt;
    return text;
}

// zint adds the start and stop stars itself, so "*AB*" goes in as "AB". A lone star is kept, and
// "**" becomes empty, which encodeLinearBarcode refuses.
std::string stripStars(std::string text) {
    if (text.size() >= 2 && text.front() == '*' && text.back() == '*')
        return text.substr(1, text.size() - 2);
    return text;
}

// For UPC and EAN the length tells whether the check digit was sent: 12 digits of UPC-A pick the
// _CHK symbology, where zint verifies the last one, while 11 leave zint to work it out. CODE39,
// CODABAR and CODE93 characters are not checked here; zint's status decides.
std::optional<ZintInput> zintInput(Kind kind, std::span<const std::uint8_t> data) {
    const std::string text(data.begin(), data.end());
    const bool digits = !text.empty() && allDigits(text);
    switch (kind) {
    case Kind::upcA:
        if (!digits || !lengthIn(text, {11, 12}))
            return std::nullopt;
        return ZintInput{text.size() == 12 ? BARCODE_UPCA_CHK : BARCODE_UPCA, text};
    case Kind::upcE:
        if (!digits || !lengthIn(text, {6, 7, 8}))
            return std::nullopt;
        return ZintInput{text.size() == 8 ? BARCODE_UPCE_CHK : BARCODE_UPCE, text};
    case Kind::ean13:
        // EAN-13 and EAN-8 share one zint symbology that goes by length, so this test keeps 7
        // digits sent as EAN-13 from being drawn as an EAN-8.
        if (!digits || !lengthIn(text, {12, 13}))
            return std::nullopt;
        return ZintInput{text.size() == 13 ? BARCODE_EANX_CHK : BARCODE_EANX, text};
    case Kind::ean8:
        if (!digits || !lengthIn(text, {7, 8}))
            return std::nullopt;
        return ZintInput{text.size() == 8 ? BARCODE_EANX_CHK : BARCODE_EANX, text};
    case Kind::code39:
        return ZintInput{BARCODE_CODE39, stripStars(text)};
    case Kind::itf:
        // ITF codes digits in pairs, so an odd count is refused.
        if (!digits || text.size() % 2 != 0)
            return std::nullopt;
        return ZintInput{BARCODE_C25INTER, text};
    case Kind::codabar:
        return ZintInput{BARCODE_CODABAR, text};
    case Kind::code93:
        return ZintInput{BARCODE_CODE93, text};
    case Kind::code128:
        if (const std::optional<std::string> decoded = code128Text(data))
            return ZintInput{BARCODE_CODE128, *decoded};
        return std::nullopt;
    case Kind::other:
        break;
    }
    return std::nullopt;
}

bool isUpcOrEan(int symbology) {
    switch (symbology) {
    case BARCODE_UPCA:
    case BARCODE_UPCA_CHK:
    case BARCODE_UPCE:
    case BARCODE_UPCE_CHK:
    case BARCODE_EANX:
    case BARCODE_EANX_CHK:
        return true;
    default:
        return false;
    }
}

// Frees the symbol together with its bitmap on every way out of encodeLinearBarcode.
struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

// The bitmap has three bytes a pixel, and with no row offset x addresses the top row.
bool blackPixel(const zint_symbol& symbol, int x) {
    const unsigned char* pixel = symbol.bitmap + 3 * x;
    return pixel[0] < 0x80 && pixel[1] < 0x80 && pixel[2] < 0x80;
}

// The modules of the bitmap's top row, which every bar crosses, at one pixel
// a module; zint's own margins are trimmed so that only the printer's
// placement decides where the bars stand.
std::vector<bool> modulesOf(const zint_symbol& symbol) {
    std::vector<bool> modules;
    for (int x = 0; x < symbol.bitmap_width; ++x)
        modules.push_back(blackPixel(symbol, x));
    const auto first = std::find(modules.begin(), modules.end(), true);
    // base() points one past the last bar: 0 0 1 0 1 0 gives first 2 and last 5, leaving 1 0 1.
    // Without a bar, first is the end and last the beginning, hence the test below.
    const auto last = std::find(modules.rbegin(), modules.rend(), true).base();
    if (first >= last)
        return {};
    return std::vector<bool>(first, last);
}

} // namespace

std::string barcodeKindName(std::uint8_t m) {
    static constexpr const char* names[] = {"UPC-A", "UPC-E",   "EAN-13", "EAN-8",  "CODE39",
                                            "ITF",   "CODABAR", "CODE93", "CODE128"};
    const Kind kind = kindOf(m);
    return kind == Kind::other ? "" : names[static_cast<int>(kind)];
}

std::optional<LinearBarcode> encodeLinearBarcode(std::uint8_t m, std::span<const std::uint8_t> data) {
    const std::optional<ZintInput> input = zintInput(kindOf(m), data);
    if (!input || input->text.empty())
        return std::nullopt;
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return std::nullopt;
    symbol->symbology = input->symbology;
    symbol->show_hrt = 0;
    symbol->scale = 0.5f; // one pixel a module
    // Bytes are encoded as they stand instead of being read as UTF-8.
    symbol->input_mode = DATA_MODE;
    // The length is passed explicitly because code set A text may contain NUL bytes.
    const int status =
        ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(input->text.data()),
                                   static_cast<int>(input->text.size()), 0);
    // Warnings rank below ZINT_ERROR and still leave a usable picture.
    if (status >= ZINT_ERROR || !symbol->bitmap)
        return std::nullopt;
    LinearBarcode barcode;
    barcode.modules = modulesOf(*symbol);
    const std::string zintText(reinterpret_cast<const char*>(symbol->text));
    barcode.text = zintText.empty() ? input->text : zintText;
    // zint's text has the UPC or EAN check digit that a reader reports; for the others it may
    // carry extras such as the CODE39 stars, so the input is used.
    barcode.data = isUpcOrEan(input->symbology) ? barcode.text : input->text;
    if (barcode.modules.empty())
        return std::nullopt;
    return barcode;
}

} // namespace kovra::preview
