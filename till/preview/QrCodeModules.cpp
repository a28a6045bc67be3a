/*
 * Encodes bytes as a QR code with libqrencode and copies its modules into a DotMatrix, giving
 * nothing when the data is empty, too long or refused by the encoder.
 */
#include "till/preview/QrCodeModules.h"

#include <qrencode.h>

#include <memory>

namespace kovra::preview {

namespace {

struct QrCodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

QRecLevel levelOf(QrErrorLevel level) {
    switch (level) {
    case QrErrorLevel::medium:
        return QR_ECLEVEL_M;
    case QrErrorLevel::quartile:
        return QR_ECLEVEL_Q;
    case QrErrorLevel::high:
        return QR_ECLEVEL_H;
    // Shares the final return, so a value outside the enum also gets the lowest level.
    case QrErrorLevel::low:
        break;
    }
    return QR_ECLEVEL_L;
}

// The most a version 40 symbol holds as bytes; longer data is refused before
// the encoder spends time on it.
constexpr std::size_t maxQrBytes = 2953;

} // namespace

std::optional<DotMatrix> qrCodeModules(std::span<const std::uint8_t> data, QrErrorLevel level) {
    if (data.empty() || data.size() > maxQrBytes)
        return std::nullopt;
    // Version 0 lets the library pick the size; the deleter frees its result on every return path.
    const std::unique_ptr<QRcode, QrCodeDeleter> code(
        QRcode_encodeData(static_cast<int>(data.size()), data.data(), 0, levelOf(level)));
    if (!code)
        return std::nullopt;
    DotMatrix modules(code->width, code->width);
    // The library keeps one byte per module, row by row, and only the lowest bit tells dark from
    // light.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                modules.set(x, y);
    return modules;
}

} // namespace kovra::preview
