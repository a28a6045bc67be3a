#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kovra::vprinter {

// Answers the status requests in a printer's incoming stream as a ready
// printer with paper, closed cover and no error would: DLE EOT n (real-time
// status), GS r n (sensor status), GS I n (printer ID) and the first status
// of GS a n (automatic status back), and GS ( k fn 82 once a QR code is
// stored: "7" "6", the symbol's width and height in dots as decimal digits
// each ended by 0x1F, "0" (it can be printed) and NUL, as the ESC/POS
// reference gives it. Requests are recognised only where a
// command starts, never inside text, raster data or another command's
// parameters: a stray answer left unread in the till's socket would make its
// close a reset, and the reset can drop the end of a ticket. Where commands
// start and end is read from the receipt preview's command table, the same
// one that draws the ticket.
class StatusReplies {
public:
    // Takes the next received bytes; answers what to send back now.
    std::string feed(std::span<const std::uint8_t> bytes);

    // The answer to one complete command head, empty when it asks nothing.
    static std::string answerTo(std::string_view head);

private:
    void take(std::uint8_t byte, std::string& answers);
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

    std::string m_head; // the command being collected, see maxHeadBytes
    std::uint64_t m_dataToSkip = 0;
};

} // namespace kovra::vprinter
