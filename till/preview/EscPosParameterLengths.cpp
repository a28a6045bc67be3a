/*
 * Works out from the bytes after a command how many of them are its parameters. While the bytes
 * that state a size are missing, a rule returns the count that would reach them, which exceeds
 * what is at hand and so shows a cut-off stream. Once they are there it returns header plus
 * declared data, even when that is more than the stream holds. The functions keep no state and
 * count from the byte after the command's code.
 */
#include "till/preview/EscPosParameterLengths.h"

namespace kovra::preview::parameterLength {

namespace {

std::uint64_t word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return bytes[at] + 256u * bytes[at + 1];
}

// A count just past the bytes at hand: the command needs more than the
// stream holds.
std::uint64_t moreThan(std::span<const std::uint8_t> following) {
    return following.size() + 1;
}

// Bytes up to and including the first NUL, at most `limit` before it.
std::uint64_t untilNul(std::span<const std::uint8_t> following, std::size_t from, std::size_t limit) {
    // Looks at limit + 1 bytes, so the NUL after a full list still counts: 32 tab positions and a
    // NUL give 33. If those bytes hold no NUL, the command ends after limit bytes and the next
    // byte is left over. A stream of 10 bytes without a NUL gives 11, one more than it has.
    for (std::size_t at = from; at < following.size() && at - from <= limit; ++at)
        if (following[at] == 0)
            return at + 1;
    if (following.size() - from > limit)
        return from + limit;
    return moreThan(following);
}

} // namespace

std::uint64_t parenthesised(std::span<const std::uint8_t> following) {
    if (following.size() < 3)
        return 3;
    return 3 + word(following, 1);
}

std::uint64_t columnImage(std::span<const std::uint8_t> following) {
    if (following.size() < 3)
        return 3;
    const std::uint64_t bytesPerColumn = (following[0] == 32 || following[0] == 33) ? 3 : 1;
    return 3 + bytesPerColumn * word(following, 1);
}

std::uint64_t userCharacters(std::span<const std::uint8_t> following) {
    if (following.size() < 3)
        return 3;
    const std::uint64_t height = following[0];
    const int first = following[1];
    const int last = following[2];
    std::uint64_t at = 3;
    // The counter is an int because a byte would wrap after 255 and never pass a last of 255. A
    // first above last takes no turn and gives 3. One character with y 3 and width 12 gives 3 + 1
    // + 36 = 40.
    for (int character = first; character <= last; ++character) {
        if (at >= following.size())
            return at + 1;
        at += 1 + height * following[at];
    }
    return at;
}

std::uint64_t tabPositions(std::span<const std::uint8_t> following) {
    return untilNul(following, 0, 32);
}

std::uint64_t cut(std::span<const std::uint8_t> following) {
    if (following.empty())
        return 1;
    switch (following[0]) {
    case 65:
    case 66:
    case 97:
    case 98:
    case 103:
    case 104:
        return 2;
    default:
        return 1;
    }
}

std::uint64_t rasterImage(std::span<const std::uint8_t> following) {
    if (following.empty())
        return 1;
    if (following[0] != '0')
        return notACommand;
    if (following.size() < 6)
        return 6;
    // 48 bytes a row and 100 rows give 6 + 4800 = 4806.
    return 6 + word(following, 2) * word(following, 4);
}

std::uint64_t longGraphics(std::span<const std::uint8_t> following) {
    if (following.empty())
        return 1;
    if (following[0] != 'L')
        return notACommand;
    if (following.size() < 5)
        return 5;
    return 5 + word(following, 1) + 65536u * word(following, 3);
}

std::uint64_t downloadedImage(std::span<const std::uint8_t> following) {
    if (following.size() < 2)
        return 2;
    return 2 + 8u * following[0] * following[1];
}

std::uint64_t barcode(std::span<const std::uint8_t> following) {
    if (following.empty())
        return 1;
    // The older forms have no count, so the search for the NUL starts after m. Otherwise n follows
    // m: m 73 with n 10 gives 2 + 10 = 12.
    if (following[0] <= 6)
        return untilNul(following, 1, 255);
    if (following.size() < 2)
        return 2;
    return 2 + following[1];
}

std::uint64_t counter(std::span<const std::uint8_t> following) {
    if (following.empty())
        return 1;
    switch (following[0]) {
    case '0':
    case '2':
        return 3;
    case '1':
        return 7;
    default:
        return notACommand;
    }
}

std::uint64_t maintenanceCounter(std::span<const std::uint8_t> following) {
    if (following.empty())
        return 1;
    return following[0] == '0' || following[0] == '2' ? 4 : notACommand;
}

std::uint64_t nvImages(std::span<const std::uint8_t> following) {
    if (following.empty())
        return 1;
    std::uint64_t at = 1;
    for (int image = 0; image < following[0]; ++image) {
        // The sizes of an image are known only after stepping over the one before it. With one
        // image of x 2 and y 3, at goes from 1 to 1 + 4 + 8 x 2 x 3 = 53.
        if (at + 4 > following.size())
            return at + 4;
        at += 4 + 8 * word(following, at) * word(following, at + 2);
    }
    return at;
}

std::uint64_t nvUserMemory(std::span<const std::uint8_t> following) {
    if (following.empty())
        return 1;
    if (following[0] == '2')
        return 8;
    if (following[0] != '1')
        return notACommand;
    if (following.size() < 8)
        return 8;
    return 8 + word(following, 6);
}

std::uint64_t realTimeRequest(std::span<const std::uint8_t> following) {
    if (following.empty())
        return 1;
    // The count includes fn itself, hence 8 and 3.
    return following[0] == 8 ? 8 : 3;
}

} // namespace kovra::preview::parameterLength
