#include "till/printer/EscPosCommands.h"

#include "platform/text/Codepage.h"

namespace kovra {

namespace {

template <std::size_t Width>
Bytes bytesOf(const std::array<Byte, Width>& command) {
    return Bytes(command.begin(), command.end());
}

// Feed amounts are in units of 7 dots, one text line of the tills' printers.
constexpr std::uint32_t dotsPerLine = 7;

} // namespace

Bytes EscPosCommands::encodeText(std::string_view text) {
    const std::string ansi = Codepage::toGbk(text);
    // The printer receives the text as a C string would carry it.
    const std::size_t end = ansi.find('\0');
    const std::string_view kept = std::string_view(ansi).substr(0, end);
    return Bytes(kept.begin(), kept.end());
}

Bytes EscPosCommands::sizeCommand(PrinterProfile& profile, std::string_view keyword) {
    if (keyword == "zoomIn")
        profile.zoom[2] = profile.zoomBoth;
    else if (keyword == "zoomH")
        profile.zoom[2] = profile.zoomP2;
    else if (keyword == "zoomW")
        profile.zoom[2] = profile.zoomP1;
    return bytesOf(profile.zoom);
}

Bytes EscPosCommands::normalSizeCommand(PrinterProfile& profile) {
    profile.zoom[2] = 0;
    return bytesOf(profile.zoom);
}

std::vector<Bytes> EscPosCommands::feedCommands(PrinterProfile& profile, std::int32_t lines) {
    std::vector<Bytes> commands;
    if (profile.rollP1 != 0) {
        profile.roll[2] = static_cast<Byte>(profile.rollP1 * dotsPerLine);
        // The count is a signed byte: 128 and above mean no pre-feed at all.
        const int preFeeds = static_cast<std::int8_t>(profile.rollP2);
        for (int i = 0; i < preFeeds; ++i)
            commands.push_back(bytesOf(profile.roll));
    }
    profile.roll[2] = static_cast<Byte>(static_cast<std::uint32_t>(lines) * dotsPerLine);
    commands.push_back(bytesOf(profile.roll));
    return commands;
}

Bytes EscPosCommands::cutCommand(PrinterProfile& profile, bool alternative) {
    if (alternative)
        profile.cut[2] = profile.cutP;
    return bytesOf(profile.cut);
}

Bytes EscPosCommands::drawerPulse(DrawerPulse& pulse) {
    return bytesOf(pulse.bytes);
}

Bytes EscPosCommands::drawerPulse(DrawerPulse& pulse, std::int32_t m, std::int32_t t1, std::int32_t t2) {
    pulse.bytes[2] = static_cast<Byte>(m);
    pulse.bytes[3] = static_cast<Byte>(t1);
    pulse.bytes[4] = static_cast<Byte>(t2);
    return bytesOf(pulse.bytes);
}

std::vector<Bytes> EscPosCommands::tagLine(std::string_view text) {
    Bytes line = encodeText(text);
    // An empty line goes out as a 00, which the printers ignore, rather than
    // as a write of no bytes.
    if (line.empty())
        line.push_back(0x00);
    return {line, Bytes{0x0D, 0x0A}};
}

} // namespace kovra
