#pragma once

#include "till/preview/PrintEngine.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kovra::preview {

// Reads a printer byte stream into the engine: text in the printer's code
// page (GBK while double-byte text is on), control bytes and ESC, GS, FS and
// DLE commands. Returns how many bytes it could not use: commands it does
// not know (their prefix and code byte), stray control bytes, and a command
// cut short by the end of the stream. Time and memory are linear in the
// stream's length whatever sizes its commands declare.
std::size_t interpretEscPos(std::span<const std::uint8_t> stream, PrintEngine& engine);

} // namespace kovra::preview
