#pragma once

#include "till/preview/DotMatrix.h"

#include <cstdint>
#include <optional>
#include <span>

namespace kovra::preview {

// GS ( k fn 69: the share of the symbol that may be damaged and still read.
enum class QrErrorLevel { low, medium, quartile, high };

// The modules of the model 2 QR code that holds `data` as bytes, at the
// smallest version that holds it, as the printers choose: one dot per module,
// set for a dark one, without the quiet zone. Empty when the data does not
// fit in version 40.
std::optional<DotMatrix> qrCodeModules(std::span<const std::uint8_t> data, QrErrorLevel level);

} // namespace kovra::preview
