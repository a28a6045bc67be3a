#pragma once

#include "till/raster/Bitmap.h"

#include <optional>

namespace kovra {

// FreeImage_Dither takes only standard bitmaps (1 to 32 bits a pixel) and
// ignores alpha. Logos also come as 16-bit grey, 48- and 64-bit RGB(A) PNGs,
// and with transparent parts, which on a receipt are the paper: white.
//
// The image as the dither should see it: nullopt when the image itself will
// do (so every image that printed before prints the same dots), else a
// converted copy: 16 bits a channel cut to their high 8, and transparency
// composed over white (an image with an alpha channel comes back as the
// 8-bit grey image the dither would make of it). A copy without pixels when
// no conversion exists.
std::optional<Bitmap> ditherablePixels(FIBITMAP* image);

} // namespace kovra
