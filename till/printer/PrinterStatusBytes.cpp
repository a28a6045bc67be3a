#include "till/printer/PrinterStatusBytes.h"

#include <algorithm>

namespace kovra {

namespace {

constexpr std::uint8_t offlineBit = 0x08;        // DLE EOT 1
constexpr std::uint8_t coverOpenBit = 0x04;      // DLE EOT 2
constexpr std::uint8_t stoppedByPaperEnd = 0x20; // DLE EOT 2
constexpr std::uint8_t errorBit = 0x40;          // DLE EOT 2
constexpr std::uint8_t paperNearEndBits = 0x0C;  // DLE EOT 4
constexpr std::uint8_t paperEndBits = 0x60;      // DLE EOT 4

constexpr std::uint8_t processIdReplyHeader[] = {0x37, 0x22};

} // namespace

bool isRealTimeStatusByte(std::uint8_t byte) {
    return (byte & 0x93) == 0x12;
}

PrinterCondition conditionFromRealTimeStatus(std::uint8_t printerStatus, std::uint8_t offlineCause,
                                             std::uint8_t paperSensor) {
    PrinterCondition condition;
    if (!isRealTimeStatusByte(printerStatus) || !isRealTimeStatusByte(offlineCause) ||
        !isRealTimeStatusByte(paperSensor))
        return condition;
    condition.answered = true;
    condition.online = (printerStatus & offlineBit) == 0;
    const bool paperEnd = (paperSensor & paperEndBits) || (offlineCause & stoppedByPaperEnd);
    const bool coverOpen = offlineCause & coverOpenBit;
    const bool error = offlineCause & errorBit;
    if (paperEnd)
        condition.reasons.emplace_back("media-empty");
    else if (paperSensor & paperNearEndBits)
        condition.reasons.emplace_back("media-low");
    if (coverOpen)
        condition.reasons.emplace_back("cover-open");
    if (!condition.online && !paperEnd && !coverOpen && !error)
        condition.reasons.emplace_back("offline-report");
    // Many printers raise the error bit with the paper end or the open
    // cover: then that is the error, and the cashier needs no second word.
    if (error && !paperEnd && !coverOpen)
        condition.reasons.emplace_back("other");
    return condition;
}

bool isProcessIdReply(std::span<const std::uint8_t> reply, const std::array<std::uint8_t, 4>& id) {
    return reply.size() == 7 &&
           std::equal(std::begin(processIdReplyHeader), std::end(processIdReplyHeader), reply.begin()) &&
           std::equal(id.begin(), id.end(), reply.begin() + 2) && reply[6] == 0x00;
}

} // namespace kovra
