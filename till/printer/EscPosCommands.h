#pragma once

#include "till/printer/DrawerPulse.h"
#include "till/printer/PrinterProfile.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kovra {

using Bytes = std::vector<Byte>;

// The printer byte vocabulary: text in the printer's code page and commands
// from a profile with their parameter bytes filled in. Parameters are written
// into the profile (or the drawer pulse) in place and stay there, so a later
// command from the same profile repeats the last value written until the
// profile is loaded again. Builds bytes only; callers send them and hold the
// DeviceLock across building and sending.
class EscPosCommands {
public:
    // GBK bytes of the text, '?' for characters GBK lacks, cut at the first
    // zero byte (so at a U+0000). No line end is added.
    static Bytes encodeText(std::string_view text);

    // Zoom command with its size byte from the keyword: "zoomIn" double width
    // and height, "zoomH" double height, "zoomW" double width (exact, case
    // sensitive); any other keyword keeps the byte it last had.
    static Bytes sizeCommand(PrinterProfile& profile, std::string_view keyword);
    // Zoom command with size byte 0.
    static Bytes normalSizeCommand(PrinterProfile& profile);

    // The feed of `lines` lines (7 dots each), each element one command to be
    // sent by itself: first the pre-feed, roll p2 (a signed byte) times a feed
    // of p1 x 7 when p1 is not 0, then the feed of lines x 7 (8 bits kept).
    static std::vector<Bytes> feedCommands(PrinterProfile& profile, std::int32_t lines);

    // Cut command; the alternative sets its byte 2 to the profile's cut p.
    static Bytes cutCommand(PrinterProfile& profile, bool alternative);

    // The drawer pulse as it stands, or after writing the low 8 bits of m, t1,
    // t2 into it.
    static Bytes drawerPulse(DrawerPulse& pulse);
    static Bytes drawerPulse(DrawerPulse& pulse, std::int32_t m, std::int32_t t1, std::int32_t t2);

    // One tag line as its two writes: the text's bytes (a single 00 for an
    // empty text), then CR LF.
    static std::vector<Bytes> tagLine(std::string_view text);
};

} // namespace kovra
