#pragma once

#include "till/preview/DotMatrix.h"

#include <cstdint>
#include <optional>
#include <span>

namespace kovra::preview {

// The 2-D symbols other than the QR code that zint draws well.
enum class MatrixSymbology { pdf417, aztec, dataMatrix };

// The modules of the symbol that holds `data` as bytes, with the sizes zint
// chooses: one dot a module across and one row a symbol row (a PDF417 row
// is drawn taller by the printer). Empty when the data does not fit.
std::optional<DotMatrix> matrixSymbolModules(MatrixSymbology symbology, std::span<const std::uint8_t> data);

} // namespace kovra::preview
