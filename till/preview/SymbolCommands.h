#pragma once

#include "till/preview/EscPosCommandTable.h"

namespace kovra::preview {

// GS k m: a one-dimensional barcode, drawn bar for bar.
void printBarcodeCommand(PrintEngine& engine, std::span<const std::uint8_t> parameters);

// GS ( k: the 2-D symbols' settings, store and print functions (the
// parameters from the function letter 'k' on). QR codes are drawn; the
// other symbologies print as a marker with their data.
void twoDimensionalSymbolCommand(PrintEngine& engine, std::span<const std::uint8_t> parameters);

} // namespace kovra::preview
