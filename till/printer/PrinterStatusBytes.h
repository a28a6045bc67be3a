#pragma once

#include "till/printer/PrinterCondition.h"

#include <array>
#include <cstdint>
#include <span>

namespace kovra {

// True for a byte that can be an answer to DLE EOT n: bits 1 and 4 set, bits
// 0 and 7 clear. Anything else is not a status byte.
bool isRealTimeStatusByte(std::uint8_t byte);

// The condition told by the answers to DLE EOT 1 (printer), 2 (offline cause)
// and 4 (paper sensor). Three status bytes make an answer; when one of them
// is not a status byte, the printer did not answer. Reasons come in a fixed
// order: media-empty, media-low (only when not empty), cover-open,
// offline-report (offline with no cause named above), other (error bit).
PrinterCondition conditionFromRealTimeStatus(std::uint8_t printerStatus, std::uint8_t offlineCause,
                                             std::uint8_t paperSensor);

// True when `reply` is exactly the printer's answer to GS ( H with this
// process ID: 37 22 d1 d2 d3 d4 00.
bool isProcessIdReply(std::span<const std::uint8_t> reply, const std::array<std::uint8_t, 4>& id);

} // namespace kovra
