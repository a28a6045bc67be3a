#include "till/raster/Base64.h"

#include <array>
#include <cstdint>

namespace kovra {

namespace {

constexpr std::uint8_t notInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> makeAlphabetTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(notInAlphabet);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr std::array<std::uint8_t, 256> alphabetTable = makeAlphabetTable();

std::size_t paddingLength(std::string_view text) {
    if (text.ends_with("=="))
        return 2;
    return text.ends_with('=') ? 1 : 0;
}

// The 6-bit values of `count` characters, high first; false when one of
// them is not in the alphabet.
bool readGroup(const char* characters, std::size_t count, std::uint32_t& bits) {
    std::uint32_t values = 0;
    std::uint32_t invalid = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t value = alphabetTable[static_cast<unsigned char>(characters[k])];
        invalid |= value;
        values = (values << 6) | value;
    }
    bits = values;
    return (invalid & 0x80) == 0;
}

} // namespace

std::optional<std::string> Base64::decode(std::string_view text) {
    if (text.empty())
        return std::string();
    if (text.size() < 4 || text.size() % 4 != 0)
        return std::nullopt;

    const std::size_t padding = paddingLength(text);
    const std::string_view data = text.substr(0, text.size() - padding);
    const std::size_t wholeGroups = data.size() / 4;
    const std::size_t tail = data.size() % 4; // 2 or 3 characters before the padding
    std::string bytes(wholeGroups * 3 + (tail == 0 ? 0 : tail - 1), '\0');
    char* out = bytes.data();
    std::uint32_t bits = 0;
    // Four characters, 24 bits, three bytes at a time.
    for (std::size_t group = 0; group < wholeGroups; ++group, out += 3) {
        if (!readGroup(data.data() + group * 4, 4, bits))
            return std::nullopt;
        out[0] = static_cast<char>(bits >> 16);
        out[1] = static_cast<char>(bits >> 8);
        out[2] = static_cast<char>(bits);
    }
    // A padded end: 12 bits make one byte, 18 bits two; the bits left over
    // are not looked at.
    if (tail != 0) {
        if (!readGroup(data.data() + wholeGroups * 4, tail, bits))
            return std::nullopt;
        bits <<= 6 * (4 - tail);
        out[0] = static_cast<char>(bits >> 16);
        if (tail == 3)
            out[1] = static_cast<char>(bits >> 8);
    }
    return bytes;
}

} // namespace kovra
