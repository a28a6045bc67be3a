#pragma once

#include "till/virtual-printer/PrinterState.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kovra::vprinter {

// Answers the status requests in a printer's incoming stream as a printer in
// the given state would: DLE EOT n (real-time status), GS r n (sensor
// status), GS I n (printer ID), the first status of GS a n (automatic status
// back), GS ( H fn 48 (process ID: "7" 0x22, the four ID bytes and NUL) and
// GS ( k fn 82 once a QR code is stored: "7" "6", the symbol's width and
// height in dots as decimal digits each ended by 0x1F, "0" (it can be
// printed) and NUL, as the ESC/POS reference gives it. A process ID tells
// the client that everything before it has been printed, so while the
// printer cannot print its answer waits; every other answer goes at once,
// as a printer's real-time and status answers do even while it is stopped.
// Requests are recognised only where a command starts, never inside text,
// raster data or another command's parameters: a stray answer left unread in
// the till's socket would make its close a reset, and the reset can drop the
// end of a ticket. Where commands start and end is read from the receipt
// preview's command table, the same one that draws the ticket.
class StatusReplies {
public:
    struct Answers {
        std::string now;
        // Process-ID answers, to be sent once the bytes before them print.
        std::string whenPrinted;
    };

    // Takes the next received bytes, which arrive while the printer is in
    // `state`.
    Answers feed(std::span<const std::uint8_t> bytes, const PrinterState& state);

    // Whether the client asked for automatic status back (GS a n, n not 0),
    // which a printer sends again on every change of its state.
    bool sendsAutomaticStatus() const { return m_automaticStatus; }
    // Whether every byte so far belonged to a request that the printer
    // answers: a connection that only asked how the printer is (a status
    // poll) prints nothing.
    bool onlyStatusRequests() const { return m_onlyStatusRequests; }

private:
    void take(std::uint8_t byte, const PrinterState& state, Answers& answers);
    // The answer to one complete command head, empty when it asks nothing.
    std::string answerTo(std::string_view head, const PrinterState& state);
    // GS ( k: keeps the QR code's settings and data; answers fn 82.
    std::string twoDimensionalSymbol(std::string_view command);
    std::string qrCodeSize();

    // The QR code as the printer stores it (GS ( k cn 49).
    int m_qrModuleDots = 3;
    int m_qrErrorLevel = 0;
    std::string m_qrData;
    // The stored QR code's side in modules at each error level, 0 until
    // asked, -1 when no QR code holds the data: each level is encoded once
    // per store, however often a client asks.
    std::array<int, 4> m_qrModulesPerSide{};

    bool m_automaticStatus = false;
    bool m_onlyStatusRequests = true;
    std::string m_head; // the command being collected, see maxHeadBytes
    std::uint64_t m_dataToSkip = 0;
};

} // namespace kovra::vprinter
