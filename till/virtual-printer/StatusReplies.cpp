#include "till/virtual-printer/StatusReplies.h"

namespace kovra::vprinter {

namespace {

constexpr char DLE = 0x10;
constexpr char EOT = 0x04;
constexpr char ESC = 0x1B;
constexpr char FS = 0x1C;
constexpr char GS = 0x1D;
// Longer heads than any known command are given up as unknown.
constexpr std::size_t maxHeadBytes = 8;

bool startsCommand(char byte) {
    return byte == ESC || byte == GS || byte == FS || byte == DLE;
}

// Online, drawer pin low, cover closed, paper present, no error: only the
// bits that every status byte has fixed (bits 1 and 4) are set.
constexpr char readyStatus = 0x12;

std::string realTimeStatus(unsigned n) {
    if (n >= 1 && n <= 4)
        return std::string(1, readyStatus);
    return {};
}

std::string sensorStatus(unsigned n) {
    // Paper roll sensors (1) and the drawer connector (2): nothing to report.
    if (n == 1 || n == 49 || n == 2 || n == 50)
        return std::string(1, '\0');
    return {};
}

std::string printerId(unsigned n) {
    switch (n) {
    case 1:
    case 49:
        return "\x20"; // model
    case 2:
    case 50:
        return "\x03"; // two-byte characters, autocutter fitted
    case 3:
    case 51:
        return "\x10"; // firmware version
    case 65:
        return std::string("_1.00") + '\0';
    case 66:
        return std::string("_Kovra") + '\0';
    case 67:
        return std::string("_Kovra Virtual Printer") + '\0';
    case 68:
        return std::string("_00000001") + '\0';
    case 69:
        return std::string("_CHINA GB18030") + '\0';
    default:
        return {};
    }
}

} // namespace

std::string StatusReplies::answerTo(std::string_view head) {
    if (head.size() != 3)
        return {};
    const unsigned n = static_cast<unsigned char>(head[2]);
    if (head[0] == DLE && head[1] == EOT)
        return realTimeStatus(n);
    if (head[0] == GS && head[1] == 'r')
        return sensorStatus(n);
    if (head[0] == GS && head[1] == 'I')
        return printerId(n);
    if (head[0] == GS && head[1] == 'a' && n != 0)
        return std::string("\x10\x00\x00\x00", 4); // the first automatic status
    return {};
}

std::string StatusReplies::feed(std::span<const std::uint8_t> bytes) {
    std::string answers;
    for (const std::uint8_t byte : bytes)
        take(byte, answers);
    return answers;
}

void StatusReplies::take(std::uint8_t byte, std::string& answers) {
    if (m_dataToSkip > 0) {
        --m_dataToSkip;
        return;
    }
    if (m_skipUntilNul) {
        m_skipUntilNul = byte != 0;
        return;
    }
    const char character = static_cast<char>(byte);
    if (m_head.empty()) {
        if (startsCommand(character))
            m_head.push_back(character);
        return; // text or a one-byte control
    }
    m_head.push_back(character);
    const CommandShape shape = commandShape(m_head);
    if (shape.kind == CommandShape::Kind::NeedMore && m_head.size() < maxHeadBytes)
        return;
    if (shape.kind == CommandShape::Kind::Complete) {
        answers += answerTo(m_head);
        m_dataToSkip = shape.dataBytes;
    }
    m_skipUntilNul = shape.kind == CommandShape::Kind::UntilNul;
    m_head.clear();
}

} // namespace kovra::vprinter
