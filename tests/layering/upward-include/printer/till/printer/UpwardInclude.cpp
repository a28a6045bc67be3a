// A printer file reaching up into the raster layer: the layering check
// must refuse it.
#include "platform/system/Diagnostics.h"
#include "till/raster/RasterImage.h"
