#pragma once

#include "till/preview/EscPosCommandTable.h"

namespace kovra::preview {

// GS ( L: the graphics functions (the parameters from 'L' on).
void graphicsCommand(PrintEngine& engine, std::span<const std::uint8_t> parameters);
// GS 8 L: the same functions with a four-byte length.
void longGraphicsCommand(PrintEngine& engine, std::span<const std::uint8_t> parameters);

} // namespace kovra::preview
