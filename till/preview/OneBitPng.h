#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kovra::preview {

// A black-and-white PNG (one bit a pixel, greyscale) from packed rows of the
// paper roll's layout: leftmost dot in the high bit, 1 black. Empty only if
// the PNG library fails (out of memory).
std::string encodeOneBitPng(int width, std::span<const std::uint8_t* const> rows);

} // namespace kovra::preview
