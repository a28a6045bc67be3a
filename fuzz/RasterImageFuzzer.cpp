// Images as image items and logos carry them: Base64 text of an image file,
// decoded, dithered to one bit and cut into raster bands with the shipped
// receipt profile.
//
// The first byte chooses what the rest is: with its low bit set, the Base64
// text itself (so the strict reader sees every kind of garbage); clear, the
// image file, which is Base64-encoded here the way the page sends it (so the
// image decoders see the bytes the fuzzer shapes).
#include "till/printer/ProfileDirectory.h"
#include "till/raster/Base64.h"
#include "till/raster/Bitmap.h"
#include "till/raster/RasterImage.h"

#include "tests/fixtures/TestImages.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kovra;
    if (size == 0)
        return 0;
    static const PrinterProfile profile =
        ProfileDirectory(KOVRA_SOURCE_DIR "/till/resources/dev").read("58T");
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool restIsBase64 = (data[0] & 1) != 0;
    const std::string base64 = restIsBase64 ? rest : test::TestImages::base64Encode(rest);

    const std::optional<std::string> file = Base64::decode(base64);
    if (!restIsBase64 && file != rest)
        std::abort(); // what the page encodes strictly must read back whole
    Bitmap image = Bitmap::decodeBase64Image(base64).toOneBit();
    if (image.hasPixels() && image.bitsPerPixel() != 1)
        std::abort();
    const std::string stream = RasterImage::encodeRaster(profile, image);
    if (!image.hasPixels() && !stream.empty())
        std::abort();
    return 0;
}
