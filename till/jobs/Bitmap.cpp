#include "till/jobs/Bitmap.h"

#include "till/jobs/Base64.h"

#include <FreeImage.h>

#include <string>

namespace kovra {

void Bitmap::BitmapRelease::operator()(FIBITMAP* bitmap) const {
    FreeImage_Unload(bitmap);
}

namespace {

struct MemoryRelease {
    void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};

} // namespace

Bitmap::Bitmap(FIBITMAP* bitmap) : m_bitmap(bitmap) {}

Bitmap::~Bitmap() = default;

Bitmap Bitmap::decodeBase64Image(std::string_view base64) {
    // An empty stream would only be answered "unknown format".
    const std::optional<std::string> bytes = Base64::decode(base64);
    if (!bytes || bytes->empty())
        return Bitmap();
    // The stream reads the bytes in place; FreeImage copies the pixels while
    // loading, so the stream and the bytes may go before the bitmap does.
    auto* data = reinterpret_cast<BYTE*>(const_cast<char*>(bytes->data()));
    const std::unique_ptr<FIMEMORY, MemoryRelease> memory(
        FreeImage_OpenMemory(data, static_cast<DWORD>(bytes->size())));
    if (!memory)
        return Bitmap();
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format))
        return Bitmap();
    return Bitmap(FreeImage_LoadFromMemory(format, memory.get(), 0));
}

Bitmap Bitmap::toOneBit() && {
    if (!m_bitmap || bitsPerPixel() == 1)
        return std::move(*this);
    return Bitmap(FreeImage_Dither(m_bitmap.get(), FID_FS));
}

unsigned Bitmap::width() const {
    return m_bitmap ? FreeImage_GetWidth(m_bitmap.get()) : 0;
}

unsigned Bitmap::height() const {
    return m_bitmap ? FreeImage_GetHeight(m_bitmap.get()) : 0;
}

unsigned Bitmap::bitsPerPixel() const {
    return m_bitmap ? FreeImage_GetBPP(m_bitmap.get()) : 0;
}

unsigned Bitmap::paletteIndex(unsigned column, unsigned rowFromTop) const {
    BYTE index = 0;
    FreeImage_GetPixelIndex(m_bitmap.get(), column, height() - 1 - rowFromTop, &index);
    return index;
}

} // namespace kovra
