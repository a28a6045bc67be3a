/*
 * Carries out the barcode and 2-D symbol commands: a symbol that can be drawn is encoded, drawn by
 * the engine and then noted in the transcript as a marker, with "(not printed)" when encoding or
 * drawing fails. A 2-D symbol takes several commands: settings and data go into the engine's
 * SymbolStore, and a later print command draws from there. Encoded modules are cached in the store
 * until new data arrives, while sizes in dots are applied at each print, so changing a size needs
 * no new encoding.
 */
#include "till/preview/SymbolCommands.h"

#include "till/preview/MatrixSymbolModules.h"
#include "till/preview/PrintEngine.h"

#include <algorithm>
#include <string>

namespace kovra::preview {

namespace {

using Parameters = std::span<const std::uint8_t>;

constexpr std::uint8_t pdf417 = 48;
constexpr std::uint8_t qrCode = 49;
constexpr std::uint8_t aztec = 53;
constexpr std::uint8_t dataMatrix = 54;

// A QR code needs four modules of blank paper around it to be read.
constexpr int qrQuietModules = 4;

// One character per byte, so a line feed in the data becomes '?' and cannot break the marker's
// line.
std::string printable(Parameters data) {
    std::string text;
    text.reserve(data.size());
    for (std::uint8_t byte : data)
        text += (byte >= 0x20 && byte < 0x7F) ? static_cast<char>(byte) : '?';
    return text;
}

std::string symbologyName(std::uint8_t cn) {
    static constexpr const char* names[] = {"pdf417",    "qr",    "maxicode",   "gs1 databar",
                                            "composite", "aztec", "datamatrix", "aztec"};
    return names[cn - SymbolStore::firstSymbology];
}

std::optional<QrErrorLevel> qrErrorLevel(std::uint8_t n) {
    switch (n) {
    case 48:
        return QrErrorLevel::low;
    case 49:
        return QrErrorLevel::medium;
    case 50:
        return QrErrorLevel::quartile;
    case 51:
        return QrErrorLevel::high;
    default:
        return std::nullopt;
    }
}

// A value out of range leaves the earlier setting as it was. The model is sent as a digit's code:
// 50 gives model 2.
void qrSetting(SymbolStore& store, std::uint8_t fn, Parameters rest) {
    if (rest.empty())
        return;
    if (fn == 'A' && rest[0] >= 49 && rest[0] <= 51)
        store.qrModel = rest[0] - 48;
    else if (fn == 'C' && rest[0] >= 1 && rest[0] <= 16)
        store.qrModuleDots = rest[0];
    else if (fn == 'E')
        store.qrErrorLevel = qrErrorLevel(rest[0]).value_or(store.qrErrorLevel);
}

// Encoded once per store and error level: a stream may print the same
// symbol many times with a few bytes each.
const std::optional<DotMatrix>& encodedQrCode(SymbolStore& store, Parameters data) {
    // The outer optional says whether encoding was tried, the inner whether it worked, so data
    // that cannot be encoded is not tried again at each print.
    auto& encoded = store.qrModules[static_cast<std::size_t>(store.qrErrorLevel)];
    if (!encoded)
        encoded.emplace(qrCodeModules(data, store.qrErrorLevel));
    return *encoded;
}

void printQrCode(PrintEngine& engine, Parameters data) {
    SymbolStore& store = engine.symbols();
    const std::string marker = "qr " + printable(data);
    // Model 1 and micro QR codes are not drawn: no maintained encoder makes them.
    static const std::optional<DotMatrix> notDrawn;
    // notDrawn is a named object of the same type as the cached one, so the conditional yields a
    // reference and the matrix is not copied.
    const std::optional<DotMatrix>& modules = store.qrModel == 2 ? encodedQrCode(store, data) : notDrawn;
    const int module = store.qrModuleDots;
    if (!modules || !engine.printModules(*modules, module, module, qrQuietModules * module)) {
        engine.marker(marker + " (not printed)");
        return;
    }
    engine.marker(marker);
}

std::optional<MatrixSymbology> matrixSymbology(std::uint8_t cn) {
    switch (cn) {
    case pdf417:
        return MatrixSymbology::pdf417;
    case aztec:
        return MatrixSymbology::aztec;
    case dataMatrix:
        return MatrixSymbology::dataMatrix;
    default:
        return std::nullopt;
    }
}

// fn 67 (module size) of the symbols zint draws, fn 68 (row height) of PDF417.
void matrixSetting(SymbolStore& store, std::uint8_t cn, std::uint8_t fn, Parameters rest) {
    if (rest.empty() || !matrixSymbology(cn))
        return;
    const int maxModule = cn == pdf417 ? 8 : 16;
    if (fn == 'C' && rest[0] >= 2 && rest[0] <= maxModule)
        store.moduleDots[static_cast<std::size_t>(cn - SymbolStore::firstSymbology)] = rest[0];
    else if (fn == 'D' && cn == pdf417 && rest[0] >= 2 && rest[0] <= 8)
        store.pdf417RowModules = rest[0];
}

// PDF417, Aztec and DataMatrix drawn with zint, two modules of blank paper
// around; the symbologies zint does not draw well show as a marker.
void printMatrixSymbol(PrintEngine& engine, std::uint8_t cn, Parameters data) {
    SymbolStore& store = engine.symbols();
    const auto slot = static_cast<std::size_t>(cn - SymbolStore::firstSymbology);
    const std::string marker = symbologyName(cn) + " " + printable(data);
    const std::optional<MatrixSymbology> symbology = matrixSymbology(cn);
    if (!symbology) {
        engine.marker(marker);
        return;
    }
    auto& encoded = store.matrixModules[slot];
    if (!encoded)
        encoded.emplace(matrixSymbolModules(*symbology, data));
    const int module = store.moduleDots[slot];
    // Worked out at print time, so fn 67 and fn 68 may come in either order; with the defaults a
    // PDF417 row is 3 * 3 = 9 dots high.
    const int rowHeight = cn == pdf417 ? module * store.pdf417RowModules : module;
    if (!*encoded || !engine.printModules(**encoded, module, rowHeight, 2 * module)) {
        engine.marker(marker + " (not printed)");
        return;
    }
    engine.marker(marker);
}

void printStoredSymbol(PrintEngine& engine, std::uint8_t cn) {
    SymbolStore& store = engine.symbols();
    const int slot = cn - SymbolStore::firstSymbology;
    // A print command with nothing stored leaves no trace, not even a marker.
    if (!store.stored[slot])
        return;
    const Parameters data(store.data[slot]);
    if (cn == qrCode)
        printQrCode(engine, data);
    else
        printMatrixSymbol(engine, cn, data);
}

} // namespace

// The data's place depends on m: up to 6 it runs from p[1] to a closing NUL, above that p[1] is a
// count and the data starts at p[2]. So {4, 'A', 'B', 0} and {69, 2, 'A', 'B'} both give AB. p
// must hold at least two bytes, or the subtraction below wraps round.
void printBarcodeCommand(PrintEngine& engine, Parameters p) {
    const std::uint8_t m = p[0];
    const bool nulEnded = m <= 6;
    const Parameters data = nulEnded ? p.subspan(1, p.size() - 2) : p.subspan(2);
    const std::string name = barcodeKindName(m);
    const std::string kind = name.empty() ? "" : name + " ";
    const std::optional<LinearBarcode> barcode = encodeLinearBarcode(m, data);
    if (!barcode || !engine.printBarcode(*barcode)) {
        engine.marker("barcode " + kind + printable(data) + " (not printed)");
        return;
    }
    // What a reader decodes: check digits added, CODE128 code sets undone.
    const std::string& text = barcode->data;
    engine.marker("barcode " + kind +
                  printable(Parameters(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
}

void twoDimensionalSymbolCommand(PrintEngine& engine, Parameters p) {
    // 'k' pL pH cn fn, then the function's own bytes.
    if (p.size() < 5)
        return;
    const std::uint8_t cn = p[3];
    const std::uint8_t fn = p[4];
    // Keeps cn - 48 within 0 to 7, the index for the store's arrays and for symbologyName.
    if (cn < SymbolStore::firstSymbology || cn >= SymbolStore::firstSymbology + SymbolStore::symbologies)
        return;
    const Parameters rest = p.subspan(5);
    SymbolStore& store = engine.symbols();
    const int slot = cn - SymbolStore::firstSymbology;
    if (fn == 'P' && !rest.empty()) {
        // rest[0] is a parameter of the function, not symbol data. When it stands alone, the data
        // is empty and a later print does nothing.
        store.data[slot].assign(rest.begin() + 1, rest.end());
        store.stored[slot] = !store.data[slot].empty();
        // New data makes the cached modules stale; without these resets the next print would draw
        // the old symbol.
        store.qrModules = {};
        store.matrixModules[static_cast<std::size_t>(slot)].reset();
    } else if (fn == 'Q') {
        printStoredSymbol(engine, cn);
    } else if (cn == qrCode) {
        qrSetting(store, fn, rest);
    } else {
        matrixSetting(store, cn, fn, rest);
    }
}

} // namespace kovra::preview
