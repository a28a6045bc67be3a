#include "till/virtual-printer/CommandShape.h"

#include <array>
#include <cstddef>

namespace kovra::vprinter {

namespace {

constexpr char DLE = 0x10;
constexpr char ESC = 0x1B;
constexpr char FS = 0x1C;
constexpr char GS = 0x1D;

using Kind = CommandShape::Kind;

unsigned byteAt(std::string_view head, std::size_t index) {
    return static_cast<unsigned char>(head[index]);
}

// The whole head is `length` bytes long, with no data after it.
CommandShape fixed(std::string_view head, std::size_t length, std::uint64_t dataBytes = 0) {
    if (head.size() < length)
        return {};
    return {Kind::Complete, dataBytes};
}

std::uint64_t littleEndian(std::string_view head, std::size_t from, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value |= static_cast<std::uint64_t>(byteAt(head, from + i)) << (8 * i);
    return value;
}

// Parameter bytes after ESC x, for the commands with a fixed length.
int escParameters(unsigned letter) {
    switch (letter) {
    case ' ':
    case '!':
    case '-':
    case '3':
    case '=':
    case '?':
    case 'E':
    case 'G':
    case 'J':
    case 'K':
    case 'M':
    case 'R':
    case 'T':
    case 'V':
    case 'a':
    case 'd':
    case 'e':
    case 'r':
    case 't':
    case 'u':
    case '{':
    case 'U':
        return 1;
    case '$':
    case '\\':
    case 'B':
        return 2;
    case 'C':
    case 'p':
        return 3;
    case 'W':
        return 8;
    default:
        return 0;
    }
}

CommandShape escShape(std::string_view head) {
    const unsigned letter = byteAt(head, 1);
    if (letter == '*') { // bit image: m nL nH, then columns of 1 or 3 bytes
        if (head.size() < 5)
            return {};
        return {Kind::Complete, littleEndian(head, 3, 2) * (byteAt(head, 2) <= 1 ? 1 : 3)};
    }
    if (letter == 'D') // tab positions, ended by NUL
        return {Kind::UntilNul, 0};
    if (letter == 'c') // ESC c 3 n, ESC c 4 n, ESC c 5 n
        return fixed(head, 4);
    if (letter == '&') // user characters: y c1 c2, then per character x and y*x bytes
        return fixed(head, 5);
    return fixed(head, 2 + static_cast<std::size_t>(escParameters(letter)));
}

CommandShape gsShape(std::string_view head) {
    const unsigned letter = byteAt(head, 1);
    switch (letter) {
    case '(': // GS ( fn pL pH data
        if (head.size() < 5)
            return {};
        return {Kind::Complete, littleEndian(head, 3, 2)};
    case '8': // GS 8 L p1 p2 p3 p4 data
        if (head.size() < 7)
            return {};
        return {Kind::Complete, littleEndian(head, 3, 4)};
    case '*': // GS * x y, then x*y*8 bytes
        if (head.size() < 4)
            return {};
        return {Kind::Complete, static_cast<std::uint64_t>(byteAt(head, 2)) * byteAt(head, 3) * 8};
    case 'v': // GS v 0 m xL xH yL yH, then xL..xH * yL..yH bytes
        if (head.size() < 8)
            return {};
        return {Kind::Complete, littleEndian(head, 4, 2) * littleEndian(head, 6, 2)};
    case 'k': // barcode: m <= 6 ends with NUL, otherwise a count n first
        if (head.size() < 3)
            return {};
        if (byteAt(head, 2) <= 6)
            return {Kind::UntilNul, 0};
        if (head.size() < 4)
            return {};
        return {Kind::Complete, byteAt(head, 3)};
    case 'V': { // cut: GS V m, and GS V m n for the feeding cuts
        if (head.size() < 3)
            return {};
        const unsigned mode = byteAt(head, 2);
        return fixed(head, mode >= 65 ? 4 : 3);
    }
    case '$':
    case 'L':
    case 'P':
    case '\\':
    case 'W':
        return fixed(head, 4);
    case '^':
        return fixed(head, 5);
    case ':':
        return fixed(head, 2);
    default:
        return fixed(head, 3);
    }
}

CommandShape fsShape(std::string_view head) {
    switch (byteAt(head, 1)) {
    case '&':
    case '.':
        return fixed(head, 2);
    case '2': // FS 2 c1 c2, then a 24x24 character of 72 bytes
        return fixed(head, 4, 72);
    case 'S':
    case 'p':
        return fixed(head, 4);
    default:
        return fixed(head, 3);
    }
}

CommandShape dleShape(std::string_view head) {
    if (byteAt(head, 1) == 0x14) // DLE DC4 fn a b
        return fixed(head, 5);
    return fixed(head, 3); // DLE EOT n, DLE ENQ n
}

} // namespace

CommandShape commandShape(std::string_view head) {
    if (head.size() < 2)
        return {};
    switch (head[0]) {
    case ESC:
        return escShape(head);
    case GS:
        return gsShape(head);
    case FS:
        return fsShape(head);
    case DLE:
        return dleShape(head);
    default:
        return {Kind::Complete, 0};
    }
}

} // namespace kovra::vprinter
