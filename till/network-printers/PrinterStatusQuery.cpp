/*
 * Puts questions to a printer over a link and picks the answers out of whatever it sends back.
 * askStatus and awaitProcessId both fix a deadline, send their request, then let readUntil pass
 * each byte to a reply scanner until the answer is complete or time is up. probePrinter runs
 * askStatus on a connection of its own.
 */
#include "till/network-printers/PrinterStatusQuery.h"

#include "till/printer/EscPosCommands.h"
#include "till/printer/PrinterReplyScanner.h"
#include "till/printer/PrinterStatusBytes.h"

#include <functional>
#include <span>
#include <vector>

namespace kovra {

namespace {

using Clock = std::chrono::steady_clock;

// Only a view: the Bytes must outlive its use. A temporary passed within a call expression lasts
// until that expression ends.
std::span<const std::uint8_t> bytesOf(const Bytes& bytes) {
    return std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Input that came before the question (an automatic status, an answer that
// came too late for an earlier question) would be taken for its answer.
void discardEarlierInput(NetPrinterLink& link) {
    std::uint8_t discarded[256];
    // The cap of 16 rounds, at most 4,096 bytes, keeps a printer that sends without pause from
    // holding the loop.
    for (int round = 0; round < 16; ++round) {
        const std::optional<std::size_t> got = link.receiveSome(discarded, std::chrono::milliseconds(0));
        if (!got || *got == 0)
            return;
    }
}

// Reads until `takeByte` says it has what it waits for (true), the deadline
// passes or the connection ends; true when it had what it waited for.
bool readUntil(NetPrinterLink& link, Clock::time_point deadline,
               const std::function<bool(std::uint8_t)>& takeByte) {
    std::uint8_t buffer[64];
    for (;;) {
        // Rounded up, so a remainder of 0.4 ms still waits 1 ms; rounding down would give 0 and
        // end the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        const std::optional<std::size_t> got = link.receiveSome(buffer, left);
        if (!got || *got == 0)
            return false;
        for (std::size_t i = 0; i < *got; ++i) {
            if (takeByte(buffer[i]))
                return true;
        }
    }
}

} // namespace

PrinterCondition askStatus(NetPrinterLink& link, std::chrono::milliseconds timeout) {
    // Taken before the request goes out, so time spent sending shortens the wait: 200 ms of a
    // 1,500 ms timeout leaves 1,300 ms for reading.
    const Clock::time_point deadline = Clock::now() + timeout;
    if (!link.connected())
        return {};
    discardEarlierInput(link);
    // The answers are stored by arrival, so this order decides which status each entry of
    // `answers` holds.
    const Bytes request = EscPosCommands::realTimeStatusRequest(1) +
                          EscPosCommands::realTimeStatusRequest(2) + EscPosCommands::realTimeStatusRequest(4);
    if (!link.send(bytesOf(request), timeout))
        return {};
    PrinterReplyScanner scanner;
    std::array<std::uint8_t, 3> answers{};
    std::size_t answered = 0;
    const bool complete = readUntil(link, deadline, [&](std::uint8_t byte) {
        if (scanner.feed(byte) == PrinterReplyScanner::Found::StatusByte)
            answers[answered++] = byte;
        // True at the third status byte, after which readUntil takes no more, so `answered` cannot
        // index past the array.
        return answered == answers.size();
    });
    if (!complete)
        return {};
    return conditionFromRealTimeStatus(answers[0], answers[1], answers[2]);
}

PrinterCondition probePrinter(TcpNetwork& network, const std::string& address, NetTimeouts timeouts,
                              std::chrono::milliseconds statusTimeout) {
    NetPrinterLink link(address);
    link.adoptSocket(network.openSocket());
    PrinterCondition condition;
    if (link.makeNonBlocking() && link.connect(timeouts.connect) == TcpConnectResult::Connected) {
        condition = askStatus(link, statusTimeout);
    } else {
        // Lets the caller tell a printer that could not be reached from one that connected but
        // gave no status.
        condition.online = false;
        condition.reasons = {"offline-report"};
    }
    // Runs on both paths; a link that never connected just drops its socket without waiting.
    link.close(timeouts.sendStall);
    return condition;
}

bool awaitProcessId(NetPrinterLink& link, const std::array<std::uint8_t, 4>& id,
                    std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    if (!link.connected() || !link.send(bytesOf(EscPosCommands::processIdRequest(id)), timeout))
        return false;
    PrinterReplyScanner scanner;
    // Earlier input is not discarded first as in askStatus: status bytes and blocks that do not
    // match this id are read past.
    return readUntil(link, deadline, [&](std::uint8_t byte) {
        return scanner.feed(byte) == PrinterReplyScanner::Found::Block &&
               isProcessIdReply(scanner.block(), id);
    });
}

} // namespace kovra
