#pragma once

#include "till/network-printers/NetPrinterLink.h"
#include "till/printer/PrinterReplyScanner.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace kovra {

// The tickets sent on one printer link that wait for the printer to answer
// the last process ID asked on it (GS ( H). The printer answers once
// everything sent before the request has printed, so the answer to the last
// request confirms every ticket sent on the link before it.
class AwaitedConfirmation {
public:
    using Clock = std::chrono::steady_clock;
    using ProcessId = std::array<std::uint8_t, 4>;
    enum class Heard { Nothing, Answer, LinkEnded };

    // Four digits "0001" to "9999", then round again: a printer answers
    // only the IDs it was asked, and one link never waits for 9999 at once.
    static ProcessId processIdNumber(unsigned number);

    // The ticket went out, followed by a request for `id`: only that answer
    // counts from now on. The patience runs again from now.
    void expect(const ProcessId& id, std::int64_t ticket, Clock::time_point giveUpAt);
    // The printer answered something else on the link: it is still there.
    void extend(Clock::time_point giveUpAt) { m_giveUpAt = giveUpAt; }
    bool expired(Clock::time_point now) const { return now >= m_giveUpAt; }

    // Reads what the printer sent on the link so far, without waiting.
    Heard readArrived(NetPrinterLink& link);

    const ProcessId& processId() const { return m_id; }
    const std::vector<std::int64_t>& tickets() const { return m_tickets; }

private:
    ProcessId m_id{};
    std::vector<std::int64_t> m_tickets;
    // Kept between reads: an answer may arrive in pieces.
    PrinterReplyScanner m_scanner;
    Clock::time_point m_giveUpAt{};
};

} // namespace kovra
