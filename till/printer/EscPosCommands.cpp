/*
 * Builds the byte strings sent to printers by copying fixed-width command arrays into Bytes. For
 * most commands with a parameter, the parameter byte is first stored in the profile or the drawer
 * pulse and the whole array is then copied out, so the order of calls on one profile decides what
 * a later command repeats. Functions that return Bytes or a vector give each command as a piece of
 * its own, while the append functions extend one growing stream.
 */
#include "till/printer/EscPosCommands.h"

#include "platform/text/Codepage.h"
#include "till/printer/DrawerPulse.h"

namespace kovra {

namespace {

template <std::size_t Width>
void append(Bytes& out, const std::array<Byte, Width>& command) {
    // The width is passed explicitly because commands contain 00 bytes, at which a C-string append
    // would stop.
    out.append(reinterpret_cast<const char*>(command.data()), Width);
}

// The result is a copy, so a command already built keeps its bytes when the profile's parameter
// byte is overwritten for the next one.
template <std::size_t Width>
Bytes bytesOf(const std::array<Byte, Width>& command) {
    Bytes bytes;
    append(bytes, command);
    return bytes;
}

Byte lowByte(int value) {
    // Masking also maps values outside a byte: 300 becomes 44 and -1 becomes 255.
    return static_cast<Byte>(value & 0xFF);
}

// A print task feeds its tens of lines in steps of ten lines each.
constexpr Byte taskFeedTenLines = 10 * EscPosCommands::dotsPerFeedUnit;

// The profile's pre-feed of the one-command-a-write feeds: roll p2 (a signed
// byte, so 128 and above mean none) feeds of p1 x 7, when p1 is not 0.
std::vector<Bytes> preFeedCommands(PrinterProfile& profile) {
    std::vector<Bytes> commands;
    if (profile.rollP1 != 0) {
        // This overwrites the feed byte in the profile, so callers set their own amount
        // afterwards. With p1 = 3 and p2 = 2 the result is two feeds of 21 dots.
        profile.roll[2] = static_cast<Byte>(profile.rollP1 * EscPosCommands::dotsPerFeedUnit);
        const int preFeeds = static_cast<std::int8_t>(profile.rollP2);
        for (int i = 0; i < preFeeds; ++i)
            commands.push_back(bytesOf(profile.roll));
    }
    return commands;
}

} // namespace

Bytes EscPosCommands::realTimeStatusRequest(int n) {
    return bytesOf(std::array<Byte, 3>{0x10, 0x04, lowByte(n)});
}

// The bytes 06 00 are the length, low byte first, of the six bytes that follow: 30 30 and the four
// of the ID.
Bytes EscPosCommands::processIdRequest(const std::array<Byte, 4>& id) {
    return bytesOf(
        std::array<Byte, 11>{0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30, id[0], id[1], id[2], id[3]});
}

Bytes EscPosCommands::encodeText(std::string_view text) {
    Bytes ansi = Codepage::toGbk(text);
    // The printer receives the text as a C string would carry it.
    const std::size_t end = ansi.find('\0');
    if (end != Bytes::npos)
        ansi.resize(end);
    return ansi;
}

Bytes EscPosCommands::sizeCommand(PrinterProfile& profile, std::string_view keyword) {
    if (keyword == "zoomIn")
        profile.zoom[2] = profile.zoomBoth;
    else if (keyword == "zoomH")
        profile.zoom[2] = profile.zoomP2;
    else if (keyword == "zoomW")
        profile.zoom[2] = profile.zoomP1;
    // After normalSizeCommand the remembered byte is 0, so an unknown keyword then repeats normal
    // size.
    return bytesOf(profile.zoom);
}

Bytes EscPosCommands::normalSizeCommand(PrinterProfile& profile) {
    Bytes command;
    appendSize(command, profile, 0);
    return command;
}

void EscPosCommands::appendSize(Bytes& out, PrinterProfile& profile, Byte size) {
    profile.zoom[2] = size;
    append(out, profile.zoom);
}

void EscPosCommands::appendAlignment(Bytes& out, PrinterProfile& profile, Byte alignment) {
    profile.align[2] = alignment;
    append(out, profile.align);
}

std::vector<Bytes> EscPosCommands::feedCommands(PrinterProfile& profile, std::int32_t lines) {
    std::vector<Bytes> commands = preFeedCommands(profile);
    // The unsigned product wraps instead of overflowing, and its low 8 bits remain: 36 lines give
    // 252 dots, 37 give 259, sent as 3.
    profile.roll[2] = static_cast<Byte>(static_cast<std::uint32_t>(lines) * dotsPerFeedUnit);
    commands.push_back(bytesOf(profile.roll));
    return commands;
}

std::vector<Bytes> EscPosCommands::dotFeedCommands(PrinterProfile& profile, std::int32_t dots) {
    std::vector<Bytes> commands = preFeedCommands(profile);
    profile.roll[2] = lowByte(dots);
    commands.push_back(bytesOf(profile.roll));
    return commands;
}

void EscPosCommands::appendTaskFeed(Bytes& out, PrinterProfile& profile, int lines) {
    profile.roll[2] = lowByte(profile.rollP1 * static_cast<int>(dotsPerFeedUnit));
    for (int i = 0; i < static_cast<std::int8_t>(profile.rollP2); ++i)
        append(out, profile.roll);

    // For 23 lines this gives tens = 2 and units = 3, so feeds of 70, 70 and 21 dots. Splitting
    // keeps each amount within one byte. Zero or negative lines add nothing after the pre-feeds.
    const int tens = lines / 10;
    const int units = lines - 10 * tens;
    profile.roll[2] = taskFeedTenLines;
    for (int i = 0; i < tens; ++i)
        append(out, profile.roll);
    if (units >= 1) {
        profile.roll[2] = lowByte(units * static_cast<int>(dotsPerFeedUnit));
        append(out, profile.roll);
    }
}

Bytes EscPosCommands::cutCommand(PrinterProfile& profile, bool alternative) {
    if (alternative)
        profile.cut[2] = profile.cutP;
    return bytesOf(profile.cut);
}

void EscPosCommands::appendCut(Bytes& out, const PrinterProfile& profile) {
    append(out, profile.cut);
}

void EscPosCommands::appendCashDrawer(Bytes& out, PrinterProfile& profile, int m, int t1, int t2) {
    profile.cashdraw[2] = lowByte(m);
    profile.cashdraw[3] = lowByte(t1);
    profile.cashdraw[4] = lowByte(t2);
    append(out, profile.cashdraw);
}

void EscPosCommands::appendBeep(Bytes& out, const PrinterProfile& profile) {
    append(out, profile.beep);
}

Bytes EscPosCommands::drawerPulse(DrawerPulse& pulse) {
    return bytesOf(pulse.bytes);
}

Bytes EscPosCommands::drawerPulse(DrawerPulse& pulse, std::int32_t m, std::int32_t t1, std::int32_t t2) {
    pulse.bytes[2] = lowByte(m);
    pulse.bytes[3] = lowByte(t1);
    pulse.bytes[4] = lowByte(t2);
    return bytesOf(pulse.bytes);
}

std::vector<Bytes> EscPosCommands::tagLine(std::string_view text) {
    Bytes line = encodeText(text);
    // An empty line goes out as a 00, which the printers ignore, rather than
    // as a write of no bytes.
    if (line.empty())
        line.push_back('\0');
    return {line, Bytes(lineEnd)};
}

void EscPosCommands::appendRasterBandHeader(Bytes& out, const PrinterProfile& profile, std::size_t rowBytes) {
    // The row width goes low byte first, so 300 bytes a row become 2C 01; the two bytes hold at
    // most 65535.
    const char header[rasterBandHeaderSize] = {
        static_cast<char>(profile.img[0]),
        static_cast<char>(profile.img[1]),
        static_cast<char>(profile.img[2]),
        0, // m: normal size
        static_cast<char>(rowBytes & 0xFF),
        static_cast<char>(rowBytes >> 8),
        static_cast<char>(profile.img[6]), // the band height the printer is told
        0,
    };
    out.append(header, rasterBandHeaderSize);
}

void EscPosCommands::appendRasterBandPrint(Bytes& out, const PrinterProfile& profile) {
    append(out, profile.imgPrint);
}

} // namespace kovra
