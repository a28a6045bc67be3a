/*
 * Decodes padded Base64 strictly: a length that is no multiple of four or a character outside the
 * alphabet, whitespace included, gives nullopt, while empty text gives an empty string.
 */
#include "till/jobs/Base64.h"

#include <array>
#include <cstdint>

namespace kovra {

namespace {

constexpr int notInAlphabet = -1;

constexpr std::array<int, 256> makeAlphabetTable() {
    std::array<int, 256> table{};
    table.fill(notInAlphabet);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    return table;
}

constexpr std::array<int, 256> alphabetTable = makeAlphabetTable();

std::size_t paddingLength(std::string_view text) {
    if (text.ends_with("=="))
        return 2;
    return text.ends_with('=') ? 1 : 0;
}

} // namespace

std::optional<std::string> Base64::decode(std::string_view text) {
    if (text.empty())
        return std::string();
    if (text.size() < 4 || text.size() % 4 != 0)
        return std::nullopt;

    // Only the trailing padding is cut off, so any other '=' reaches the table lookup and is
    // rejected there.
    const std::size_t padding = paddingLength(text);
    const std::string_view data = text.substr(0, text.size() - padding);
    std::string bytes;
    // The extra 2 covers a padded last group, which the division drops.
    bytes.reserve(data.size() / 4 * 3 + 2);
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (char c : data) {
        const int value = alphabetTable[static_cast<unsigned char>(c)];
        if (value == notInAlphabet)
            return std::nullopt;
        // At most 12 low bits are still needed, so older bits may shift out of the top. For
        // "TWE=", 19 and 22 make 1238, and 1238 >> 4 gives 77, 'M'; adding 4 yields 97, 'a', and
        // the two bits left are dropped.
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((accumulator >> bits) & 0xFF));
        }
    }
    return bytes;
}

} // namespace kovra
