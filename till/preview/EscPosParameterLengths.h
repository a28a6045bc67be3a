#pragma once

#include "till/preview/EscPosCommandTable.h"

namespace kovra::preview::parameterLength {

// The rules of the commands whose length depends on their parameters. Each
// returns the parameter bytes after the command's two bytes (see
// ParameterLength); counts are 64-bit so that no declared size wraps.

template <std::uint64_t count>
std::uint64_t fixed(std::span<const std::uint8_t>) {
    return count;
}

// ESC ( x, GS ( x, FS ( x: function byte, pL pH, then pL + pH x 256 bytes.
std::uint64_t parenthesised(std::span<const std::uint8_t> following);
// ESC *: m nL nH, then n columns of one (m 0, 1) or three (m 32, 33) bytes.
std::uint64_t columnImage(std::span<const std::uint8_t> following);
// ESC &: y c1 c2, then for each character from c1 to c2 its width x and
// y x x bytes.
std::uint64_t userCharacters(std::span<const std::uint8_t> following);
// ESC D: up to 32 tab positions ended by NUL.
std::uint64_t tabPositions(std::span<const std::uint8_t> following);
// GS V m, and GS V m n for m 65, 66, 97, 98, 103 and 104.
std::uint64_t cut(std::span<const std::uint8_t> following);
// GS v 0 m xL xH yL yH, then (xL + xH x 256) x (yL + yH x 256) bytes.
std::uint64_t rasterImage(std::span<const std::uint8_t> following);
// GS 8 L p1 p2 p3 p4, then p1 + p2 x 256 + p3 x 65536 + p4 x 16777216 bytes.
std::uint64_t longGraphics(std::span<const std::uint8_t> following);
// GS * x y, then x x y x 8 bytes.
std::uint64_t downloadedImage(std::span<const std::uint8_t> following);
// GS k m: data ended by NUL for m 0 to 6, else a count n and n bytes.
std::uint64_t barcode(std::span<const std::uint8_t> following);
// GS C 0 n m, GS C 1 aL aH bL bH n r, GS C 2 nL nH (counter printing).
std::uint64_t counter(std::span<const std::uint8_t> following);
// GS g 0 m nL nH and GS g 2 m nL nH (maintenance counters).
std::uint64_t maintenanceCounter(std::span<const std::uint8_t> following);
// FS q n, then n images of xL xH yL yH and (xL + xH x 256) x (yL + yH x 256) x 8 bytes.
std::uint64_t nvImages(std::span<const std::uint8_t> following);
// FS g 1 m a1 a2 a3 a4 nL nH and its bytes; FS g 2 m a1 a2 a3 a4 nL nH.
std::uint64_t nvUserMemory(std::span<const std::uint8_t> following);
// DLE DC4 fn: two more bytes, seven for fn 8 (1 3 20 1 6 2 8).
std::uint64_t realTimeRequest(std::span<const std::uint8_t> following);

} // namespace kovra::preview::parameterLength
