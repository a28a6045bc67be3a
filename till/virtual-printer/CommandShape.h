#pragma once

#include <cstdint>
#include <string_view>

namespace kovra::vprinter {

// How far one ESC/POS command reaches, judged from its first bytes: enough
// to find where the next command starts, nothing about what it does.
struct CommandShape {
    enum class Kind {
        NeedMore, // the prefix does not yet tell
        Complete, // the prefix is the whole command head; `dataBytes` follow
        UntilNul, // data follows up to and including a NUL byte
    };
    Kind kind = Kind::NeedMore;
    std::uint64_t dataBytes = 0;
};

// `head` starts with ESC, GS, FS or DLE. Commands this table does not know
// count as two bytes, which is where a real printer would pick up again too.
CommandShape commandShape(std::string_view head);

} // namespace kovra::vprinter
