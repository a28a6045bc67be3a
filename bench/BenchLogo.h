#pragma once

#include <string>

namespace kovra::bench {

// The logo of the logo bench: a 576 x 1000 colour PNG, the same bytes on every
// run, with smooth gradients, soft shapes and fine texture, so that a
// dither has real work on every pixel (a flat or black-and-white logo would
// let it skip most of it).
std::string benchLogoPng();

// The PNG as the page passes it: Base64 without line breaks.
std::string benchLogoBase64();

} // namespace kovra::bench
