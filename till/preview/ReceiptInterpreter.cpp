#include "till/preview/ReceiptInterpreter.h"

#include "till/preview/EscPosCommandTable.h"

namespace kovra::preview {

namespace {

constexpr std::uint8_t NUL = 0x00;
constexpr std::uint8_t HT = 0x09;
constexpr std::uint8_t LF = 0x0A;
constexpr std::uint8_t FF = 0x0C;
constexpr std::uint8_t CR = 0x0D;
constexpr std::uint8_t CAN = 0x18;

bool isCommandPrefix(std::uint8_t byte) {
    return byte == ESC || byte == GS || byte == FS || byte == DLE;
}

bool isGbkLead(std::uint8_t byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

bool isGbkTrail(std::uint8_t byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

class StreamReader {
public:
    StreamReader(std::span<const std::uint8_t> stream, PrintEngine& engine)
        : stream_(stream), engine_(engine) {}

    std::size_t run() {
        while (at_ < stream_.size()) {
            const std::uint8_t byte = stream_[at_];
            if (isCommandPrefix(byte))
                readCommand();
            else if (byte < 0x20)
                readControl(byte);
            else
                readCharacter();
        }
        return unknown_;
    }

private:
    // A line ends with LF alone: CR is ignored, as printers do with their
    // automatic line feed off, so that CR LF gives one line.
    void readControl(std::uint8_t byte) {
        ++at_;
        switch (byte) {
        case LF:
        case FF:
            engine_.lineFeed();
            break;
        case HT:
            engine_.tab();
            break;
        case CR:
        case NUL:
        case CAN:
            break;
        default:
            ++unknown_;
        }
    }

    void readCharacter() {
        const std::uint8_t byte = stream_[at_++];
        const bool pairs = engine_.mode().doubleByteText && isGbkLead(byte);
        if (pairs && at_ < stream_.size() && isGbkTrail(stream_[at_])) {
            engine_.printCharacter(static_cast<std::uint16_t>(byte << 8 | stream_[at_++]));
            return;
        }
        // In double-byte mode a byte from 0x80 on that starts no pair is no
        // character at all.
        engine_.printCharacter(pairs || (byte >= 0x80 && engine_.mode().doubleByteText) ? '?' : byte);
    }

    void readCommand() {
        const std::size_t rest = stream_.size() - at_;
        if (rest < 2) {
            unknown_ += rest;
            at_ = stream_.size();
            return;
        }
        const EscPosCommand* command = findEscPosCommand(stream_[at_], stream_[at_ + 1]);
        if (!command) {
            skipUnknown();
            return;
        }
        const std::span<const std::uint8_t> following = stream_.subspan(at_ + 2);
        const std::uint64_t length = command->length(following);
        if (length == notACommand) {
            skipUnknown();
            return;
        }
        if (length > following.size()) {
            unknown_ += rest;
            at_ = stream_.size();
            return;
        }
        at_ += 2 + length;
        if (command->action)
            command->action(engine_, following.first(length));
    }

    // An unknown command loses its prefix and code byte; a DLE that starts
    // no real-time command is only a stray byte.
    void skipUnknown() {
        const std::size_t skipped = stream_[at_] == DLE ? 1 : 2;
        unknown_ += skipped;
        at_ += skipped;
    }

    std::span<const std::uint8_t> stream_;
    PrintEngine& engine_;
    std::size_t at_ = 0;
    std::size_t unknown_ = 0;
};

} // namespace

std::size_t interpretEscPos(std::span<const std::uint8_t> stream, PrintEngine& engine) {
    const std::size_t unknown = StreamReader(stream, engine).run();
    engine.finish();
    return unknown;
}

} // namespace kovra::preview
