#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kovra::preview {

// A one-dimensional barcode as its modules, left to right, true for a bar.
struct LinearBarcode {
    std::vector<bool> modules;
    // The human-readable line, check digits included as the printers add them.
    std::string text;
    // What a reader decodes: the check digits of UPC and EAN included, the
    // start and stop characters of CODE39 and the code sets of CODE128 not.
    std::string data;
};

// The symbology named by GS k m, in either form (m 0 to 6 or 65 to 73), as
// the transcript shows it; empty for one the preview does not draw.
std::string barcodeKindName(std::uint8_t m);

// The bars of GS k m with its data, as the printer would draw them; empty
// when the printer would refuse the data (wrong length, characters the
// symbology lacks) or the symbology is not one that is drawn. CODE128 data
// starts with its code set ({A, {B or {C) as the printers take it; in code
// set C each byte is a pair of digits.
std::optional<LinearBarcode> encodeLinearBarcode(std::uint8_t m, std::span<const std::uint8_t> data);

} // namespace kovra::preview
