#include "till/virtual-printer/PrinterStatusBytes.h"

#include <cstdint>

namespace kovra::vprinter {

namespace {

// Bits the reference fixes in every byte of real-time status: 1 and 4 set,
// 0 and 7 clear. A client checks them to tell a status byte from stray data.
constexpr std::uint8_t realTimeFixedBits = 0x12;

// The fixed bits of the four automatic status bytes: only bit 4 of the first
// byte is set; bits 4 and 7 of the others, and bits 0, 1 and 7 of the first,
// are fixed clear.
constexpr std::uint8_t automaticFixedBits[4] = {0x10, 0x00, 0x00, 0x00};

// The paper sensors in GS r and in the third automatic status byte: a roll
// that has run out has also passed the near-end mark.
std::uint8_t paperSensors(Paper paper) {
    switch (paper) {
    case Paper::ok:
        return 0x00;
    case Paper::nearEnd:
        return 0x03;
    case Paper::out:
        return 0x0F;
    }
    return 0x00;
}

std::uint8_t printerStatus(const PrinterState& state) {
    return state.canPrint() ? 0x00 : 0x08;
}

std::uint8_t offlineCause(const PrinterState& state) {
    std::uint8_t bits = 0;
    if (state.coverOpen)
        bits |= 0x04;
    if (state.paper == Paper::out)
        bits |= 0x20;
    // Switched offline with cover and paper in order: reported as an error.
    if (!state.online)
        bits |= 0x40;
    return bits;
}

std::uint8_t rollPaperStatus(const PrinterState& state) {
    std::uint8_t bits = 0;
    if (state.paper != Paper::ok)
        bits |= 0x0C;
    if (state.paper == Paper::out)
        bits |= 0x60;
    return bits;
}

std::string oneByte(std::uint8_t byte) {
    return std::string(1, static_cast<char>(byte));
}

} // namespace

std::string realTimeStatus(const PrinterState& state, unsigned n) {
    switch (n) {
    case 1:
        return oneByte(realTimeFixedBits | printerStatus(state));
    case 2:
        return oneByte(realTimeFixedBits | offlineCause(state));
    case 3:
        return oneByte(realTimeFixedBits); // no cutter, mechanical or unrecoverable error
    case 4:
        return oneByte(realTimeFixedBits | rollPaperStatus(state));
    default:
        return {};
    }
}

std::string sensorStatus(const PrinterState& state, unsigned n) {
    if (n == 1 || n == 49)
        return oneByte(paperSensors(state.paper));
    if (n == 2 || n == 50)
        return oneByte(0x00); // drawer connector pin low
    return {};
}

std::string automaticStatus(const PrinterState& state) {
    std::string bytes(std::begin(automaticFixedBits), std::end(automaticFixedBits));
    bytes[0] = static_cast<char>(bytes[0] | printerStatus(state) | (state.coverOpen ? 0x20 : 0x00));
    bytes[2] = static_cast<char>(bytes[2] | paperSensors(state.paper));
    return bytes;
}

} // namespace kovra::vprinter
