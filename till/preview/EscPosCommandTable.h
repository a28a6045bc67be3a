#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

namespace kovra::preview {

class PrintEngine;

inline constexpr std::uint8_t DLE = 0x10;
inline constexpr std::uint8_t ESC = 0x1B;
inline constexpr std::uint8_t FS = 0x1C;
inline constexpr std::uint8_t GS = 0x1D;

// How many parameter bytes follow the command's two bytes, read from the
// bytes that follow (which may be fewer than the command needs: a count
// above their size then means the stream ends inside the command).
// `notACommand` when the parameters show the bytes are no command after all.
using ParameterLength = std::uint64_t (*)(std::span<const std::uint8_t> following);
inline constexpr std::uint64_t notACommand = std::numeric_limits<std::uint64_t>::max();

// Carries the command out; nullptr for commands that change nothing on paper
// (status requests, settings the preview has no use for).
using CommandAction = void (*)(PrintEngine& engine, std::span<const std::uint8_t> parameters);

// One ESC/POS command: its prefix (ESC, GS, FS or DLE) and code byte.
struct EscPosCommand {
    std::uint8_t prefix;
    std::uint8_t code;
    ParameterLength length;
    CommandAction action;
};

// The command with this prefix and code, or nullptr for one the table does
// not know.
const EscPosCommand* findEscPosCommand(std::uint8_t prefix, std::uint8_t code);

} // namespace kovra::preview
