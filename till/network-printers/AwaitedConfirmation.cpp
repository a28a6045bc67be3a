#include "till/network-printers/AwaitedConfirmation.h"

#include "till/printer/PrinterStatusBytes.h"

namespace kovra {

AwaitedConfirmation::ProcessId AwaitedConfirmation::processIdNumber(unsigned number) {
    number = number % 9999 + 1;
    ProcessId id{};
    for (auto digit = id.rbegin(); digit != id.rend(); ++digit) {
        *digit = static_cast<std::uint8_t>('0' + number % 10);
        number /= 10;
    }
    return id;
}

void AwaitedConfirmation::expect(const ProcessId& id, std::int64_t ticket, Clock::time_point giveUpAt) {
    m_id = id;
    m_tickets.push_back(ticket);
    m_giveUpAt = giveUpAt;
}

AwaitedConfirmation::Heard AwaitedConfirmation::readArrived(NetPrinterLink& link) {
    std::uint8_t buffer[256];
    // Bounded, so that a printer that streams status blocks cannot hold the
    // link table; what is left is read on the next call.
    for (int round = 0; round < 16; ++round) {
        const std::optional<std::size_t> got = link.receiveSome(buffer, std::chrono::milliseconds(0));
        if (!got)
            return Heard::LinkEnded;
        if (*got == 0)
            return Heard::Nothing;
        for (std::size_t i = 0; i < *got; ++i) {
            if (m_scanner.feed(buffer[i]) == PrinterReplyScanner::Found::Block &&
                isProcessIdReply(m_scanner.block(), m_id))
                return Heard::Answer;
        }
    }
    return Heard::Nothing;
}

} // namespace kovra
