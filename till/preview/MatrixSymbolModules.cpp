#include "till/preview/MatrixSymbolModules.h"

#include <zint.h>

#include <memory>

namespace kovra::preview {

namespace {

// More than any of these symbols holds; longer data is refused before zint
// spends time on it.
constexpr std::size_t maxSymbolBytes = 3200;

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

int zintSymbology(MatrixSymbology symbology) {
    switch (symbology) {
    case MatrixSymbology::aztec:
        return BARCODE_AZTEC;
    case MatrixSymbology::dataMatrix:
        return BARCODE_DATAMATRIX;
    case MatrixSymbology::pdf417:
        break;
    }
    return BARCODE_PDF417;
}

bool blackPixel(const zint_symbol& symbol, int x, int y) {
    const unsigned char* pixel = symbol.bitmap + 3 * (static_cast<std::size_t>(y) * symbol.bitmap_width + x);
    return pixel[0] < 0x80 && pixel[1] < 0x80 && pixel[2] < 0x80;
}

} // namespace

std::optional<DotMatrix> matrixSymbolModules(MatrixSymbology symbology, std::span<const std::uint8_t> data) {
    if (data.empty() || data.size() > maxSymbolBytes)
        return std::nullopt;
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return std::nullopt;
    symbol->symbology = zintSymbology(symbology);
    symbol->input_mode = DATA_MODE;
    symbol->scale = 0.5f; // one pixel a module
    if (symbology == MatrixSymbology::dataMatrix)
        symbol->option_3 = DM_SQUARE; // the printers' DataMatrix is square
    const int status =
        ZBarcode_Encode_and_Buffer(symbol.get(), data.data(), static_cast<int>(data.size()), 0);
    if (status >= ZINT_ERROR || !symbol->bitmap || symbol->rows <= 0 || symbol->bitmap_height < symbol->rows)
        return std::nullopt;
    // Each symbol row is some pixels tall in zint's picture: read its middle.
    const int pixelsPerRow = symbol->bitmap_height / symbol->rows;
    DotMatrix modules(symbol->bitmap_width, symbol->rows);
    for (int row = 0; row < symbol->rows; ++row)
        for (int x = 0; x < symbol->bitmap_width; ++x)
            if (blackPixel(*symbol, x, row * pixelsPerRow + pixelsPerRow / 2))
                modules.set(x, row);
    return modules;
}

} // namespace kovra::preview
