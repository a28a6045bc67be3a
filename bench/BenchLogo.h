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

// The same picture as a 16-bit grey PNG with an alpha channel (PNG colour
// type 4), fading out towards its edges: the layout that takes the longest
// way to the dither (16 bits cut to 8, alpha composed over the paper).
std::string benchGreyAlpha16LogoPng();
std::string benchGreyAlpha16LogoBase64();

} // namespace kovra::bench
