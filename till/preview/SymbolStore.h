#pragma once

#include "till/preview/QrCodeModules.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kovra::preview {

// What GS ( k keeps between its functions: the QR code's settings and the
// data stored for each 2-D symbology until its print function comes. A
// store function's data is at most 65532 bytes (its length is two bytes),
// so each kept store is bounded.
struct SymbolStore {
    // cn 48 PDF417 up to cn 54 DataMatrix (and 55 Aztec): one store each.
    static constexpr int firstSymbology = 48;
    static constexpr int symbologies = 8;

    int qrModel = 2;
    int qrModuleDots = 3;
    QrErrorLevel qrErrorLevel = QrErrorLevel::low;
    std::vector<std::uint8_t> data[symbologies];
    bool stored[symbologies] = {};
    // The stored QR code as encoded at each error level, once printed at it:
    // set and empty when it cannot be encoded, unset until then. A stream
    // that switches levels between prints encodes each level once.
    std::array<std::optional<std::optional<DotMatrix>>, 4> qrModules;
    // GS ( k fn 67 of PDF417 (cn 48), Aztec (cn 53) and DataMatrix (cn 54):
    // dots a module; PDF417's fn 68 gives its rows' height in module widths.
    std::array<int, symbologies> moduleDots = {3, 3, 3, 3, 3, 3, 3, 3};
    int pdf417RowModules = 3;
    // Those symbols as encoded once printed, as qrModules.
    std::array<std::optional<std::optional<DotMatrix>>, symbologies> matrixModules;
};

} // namespace kovra::preview
