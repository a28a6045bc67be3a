#pragma once

#include "platform/network/TcpNetwork.h"
#include "till/network-printers/NetPrinterLink.h"
#include "till/network-printers/NetTimeouts.h"
#include "till/printer/PrinterCondition.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace kovra {

// Asks a connected printer for its real-time status (DLE EOT 1, 2 and 4 in
// one send) and waits at most `timeout` in all for the three answers. Input
// that is no status answer (automatic status blocks, a late block reply) is
// passed over. A printer that does not answer all three in time, or a link
// that cannot send, gives answered = false; the link can still be closed in
// order, as its close reads away an answer that comes late.
PrinterCondition askStatus(NetPrinterLink& link, std::chrono::milliseconds timeout);

// Connects to the printer at `address` (port 9100), asks its status and closes.
// A printer that cannot be reached is offline, with no answer.
PrinterCondition probePrinter(TcpNetwork& network, const std::string& address, NetTimeouts timeouts,
                              std::chrono::milliseconds statusTimeout);

// Sends GS ( H with this process ID and waits at most `timeout` for the
// printer's answer, which comes once everything sent before it has been
// printed. False when it did not come in time or the link failed.
bool awaitProcessId(NetPrinterLink& link, const std::array<std::uint8_t, 4>& id,
                    std::chrono::milliseconds timeout);

} // namespace kovra
