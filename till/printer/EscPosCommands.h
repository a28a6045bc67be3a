#pragma once

#include "till/printer/PrinterProfile.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

struct DrawerPulse;

// Printer bytes, any value 00 to FF. A string rather than a vector: most
// commands are 2 to 8 bytes and fit its inline storage, and the spooler, the
// network links and the raster stream all take the bytes as one.
using Bytes = std::string;

// The printer byte vocabulary: every command byte sequence the till sends,
// and text in the printer's code page. Profile commands get their parameter
// bytes written into the profile (or the drawer pulse) in place, and they
// stay there, so a later command from the same profile repeats the last value
// written until the profile is loaded again. Builds bytes only; callers send
// them and hold the DeviceLock across building and sending.
class EscPosCommands {
public:
    // Feed amounts count units of 7 dots, one text line of the tills' printers.
    static constexpr std::uint32_t dotsPerFeedUnit = 7;

    // ESC @: clears the printer's modes, at the start of a task or an image.
    static constexpr std::string_view initialise{"\x1B\x40", 2};
    static constexpr std::string_view lineEnd{"\r\n", 2};
    // ESC C 3 1 1: the kitchen printers' alert for a ticket marked urgent.
    static constexpr std::string_view kitchenAlert{"\x1B\x43\x03\x01\x01", 5};
    // DLE EOT 3: the error status, asked of a printer on the serial line.
    static constexpr std::string_view errorStatusRequest{"\x10\x04\x03", 3};
    // DLE EOT n: one real-time status byte (n = 1 printer, 2 offline cause,
    // 3 error cause, 4 paper sensor), answered even while the printer is
    // offline or its buffer is full. n keeps its low 8 bits.
    static Bytes realTimeStatusRequest(int n);
    // GS ( H fn 48 with the process ID d1 to d4: the printer answers
    // 37 22 d1 d2 d3 d4 00 once everything sent before it has been printed.
    static Bytes processIdRequest(const std::array<Byte, 4>& id);

    // ESC p m t1 t2 as the process starts: m = 1, t1 = t2 = 50 (x 2 ms).
    static constexpr std::array<Byte, 5> initialDrawerPulse{0x1B, 0x70, 0x01, 0x32, 0x32};

    // GBK bytes of the text, '?' for characters GBK lacks, cut at the first
    // zero byte (so at a U+0000). No line end is added.
    static Bytes encodeText(std::string_view text);

    // Zoom command with its size byte from the keyword: "zoomIn" double width
    // and height, "zoomH" double height, "zoomW" double width (exact, case
    // sensitive); any other keyword keeps the byte it last had.
    static Bytes sizeCommand(PrinterProfile& profile, std::string_view keyword);
    // Zoom command with size byte 0.
    static Bytes normalSizeCommand(PrinterProfile& profile);
    // Zoom command with the given size byte, appended to `out`.
    static void appendSize(Bytes& out, PrinterProfile& profile, Byte size);
    // Alignment command with the given alignment byte, appended to `out`.
    static void appendAlignment(Bytes& out, PrinterProfile& profile, Byte alignment);

    // The feed of `lines` lines (7 dots each), each element one command to be
    // sent by itself: first the pre-feed, roll p2 (a signed byte) times a feed
    // of p1 x 7 when p1 is not 0, then the feed of lines x 7 (8 bits kept).
    static std::vector<Bytes> feedCommands(PrinterProfile& profile, std::int32_t lines);
    // The same pre-feed, then a feed of `dots` dots (8 bits kept) as it is
    // given, not in lines: the kitchen tickets' feed.
    static std::vector<Bytes> dotFeedCommands(PrinterProfile& profile, std::int32_t dots);
    // A print task's feed of `lines` lines, appended to `out` as one stream:
    // roll p2 (a signed byte) pre-feeds of p1 x 7 dots even when p1 is 0, then
    // a feed of 10 x 7 dots for every ten lines and one of the rest x 7.
    static void appendTaskFeed(Bytes& out, PrinterProfile& profile, int lines);

    // Cut command; the alternative sets its byte 2 to the profile's cut p.
    static Bytes cutCommand(PrinterProfile& profile, bool alternative);
    // Cut command as it stands, appended to `out`.
    static void appendCut(Bytes& out, const PrinterProfile& profile);

    // The profile's cash drawer command after writing the low 8 bits of m, t1,
    // t2 into it, appended to `out`.
    static void appendCashDrawer(Bytes& out, PrinterProfile& profile, int m, int t1, int t2);
    // The profile's beep command, appended to `out`.
    static void appendBeep(Bytes& out, const PrinterProfile& profile);

    // The drawer pulse as it stands, or after writing the low 8 bits of m, t1,
    // t2 into it.
    static Bytes drawerPulse(DrawerPulse& pulse);
    static Bytes drawerPulse(DrawerPulse& pulse, std::int32_t m, std::int32_t t1, std::int32_t t2);

    // One tag line as its two writes: the text's bytes (a single 00 for an
    // empty text), then CR LF.
    static std::vector<Bytes> tagLine(std::string_view text);

    // The header of one raster band of `rowBytes` bytes a row: the profile's
    // GS v 0 command with normal size, the row width and the band height the
    // printer is told, appended to `out`.
    static void appendRasterBandHeader(Bytes& out, const PrinterProfile& profile, std::size_t rowBytes);
    static constexpr std::size_t rasterBandHeaderSize = 8;
    // The profile's command that prints a raster band, appended to `out`.
    static void appendRasterBandPrint(Bytes& out, const PrinterProfile& profile);
};

} // namespace kovra

// The drawer pulse starts from initialDrawerPulse above; every user of the
// vocabulary gets the pulse with it.
#include "till/printer/DrawerPulse.h"
