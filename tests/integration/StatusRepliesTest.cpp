// The answers of the virtual printer to GS I and to GS ( k fn 82, read from
// the stream as the server hands it over, in pieces.
#include "till/virtual-printer/StatusReplies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kovra::vprinter {
namespace {

using namespace std::string_literals;

// One StatusReplies takes all the pieces, so a command cut in two has to be put together from what
// it kept of the piece before. `piece` must be above 0, or the loop would not move on; the last
// piece may be shorter.
std::string feedInPieces(const std::string& stream, std::size_t piece) {
    StatusReplies replies;
    std::string answers;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        const std::string part = stream.substr(at, piece);
        answers += replies
                       .feed(std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()),
                             PrinterState{})
                       .now;
    }
    return answers;
}

// The length field counts the data and the three bytes "1P0" before it, low byte first. "ABC"
// gives 6, sent as 06 00; 500 bytes give 503, sent as F7 01, so both length bytes are put to use.
std::string store(const std::string& data) {
    const std::size_t length = data.size() + 3;
    return "\x1D(k"s + static_cast<char>(length & 0xFF) + static_cast<char>(length >> 8) + "1P0" + data;
}

// The s suffix keeps the 00 of the length; a plain literal would end there. The length 3 covers
// "1R0".
const std::string askSize = "\x1D(k\x03\x00"s + "1R0";

// An fn 82 answer is "76", the width, 1F, the height, 1F, then 0 for a code that can be printed or
// 1 for one that cannot, and a NUL. The sides are modules times dots: 21 x 3 = 63, 21 x 5 = 105,
// 25 x 3 = 75, and 77 x 3 = 231 for version 15. The literals are split after \x1F because a hex
// escape would swallow the digits that follow.
TEST(StatusRepliesTest, AnswersLikeAPrinter) {
    const struct {
        const char* why;
        std::string stream;
        std::string answer;
    } cases[] = {
        {"GS I 1: model", "\x1DI\x01"s, "\x20"},
        {"GS I 66: maker", "\x1DI\x42"s, "_Kovra\0"s},
        {"GS I 69: the font of the language", "\x1DI\x45"s, "_CHINA GB18030\0"s},
        {"fn 82 with no QR code stored asks nothing", askSize, ""},
        {"a version 1 QR code of 3-dot modules is 63 dots a side", store("ABC") + askSize,
         "7663\x1F"
         "63\x1F"
         "0\0"s},
        {"the module size counts", "\x1D(k\x03\x00"s + "1C\x05" + store("ABC") + askSize,
         "76105\x1F"
         "105\x1F"
         "0\0"s},
        {"a higher error level needs a bigger version (2: 25 modules)",
         "\x1D(k\x03\x00"s + "1E3" + store(std::string(10, 'x')) + askSize,
         "7675\x1F"
         "75\x1F"
         "0\0"s},
        {"500 bytes, longer than any other command the replies collect: version 15",
         store(std::string(500, 'x')) + askSize,
         "76231\x1F"
         "231\x1F"
         "0\0"s},
        {"data no QR code holds cannot be printed", store(std::string(3000, 'x')) + askSize,
         "760\x1F"
         "0\x1F"
         "1\0"s},
        {"a PDF417 store is not the QR code's", "\x1D(k\x05\x00"s + "0P0AB" + askSize, ""},
    };
    // Single bytes split every command at every place, and 7 leaves the last byte of the 8-byte
    // size request for the next piece. No stream here is empty, so the whole-stream size is never
    // 0.
    for (const auto& c : cases)
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.stream.size()})
            EXPECT_EQ(feedInPieces(c.stream, piece), c.answer) << c.why << ", pieces of " << piece;
}

// A status poll prints nothing, so the printer keeps no ticket of it; a
// single byte of anything else is something to print.
TEST(StatusRepliesTest, TellsAStreamOfOnlyStatusRequestsFromOneThatPrints) {
    const struct {
        const char* why;
        std::string stream;
        bool onlyRequests;
    } cases[] = {
        {"nothing at all", "", true},
        {"DLE EOT 1, 2 and 4, as the till polls", "\x10\x04\x01\x10\x04\x02\x10\x04\x04"s, true},
        {"GS r 1 and a process ID",
         "\x1Dr\x01\x1D(H\x06\x00"
         "0012"s
         "34"s,
         true},
        {"a status request after text", "ready\x10\x04\x01"s, false},
        {"a cut, which asks nothing", "\x10\x04\x01\x1DV\x00"s, false},
        {"ESC @ then a status request", "\x1B@\x10\x04\x01"s, false},
        {"a line feed", "\x10\x04\x01\n"s, false},
    };
    for (const auto& c : cases) {
        // A new object for each case, since it remembers what it has been fed: one printing byte
        // before or after the requests settles the answer for the whole stream.
        StatusReplies replies;
        replies.feed(std::span(reinterpret_cast<const std::uint8_t*>(c.stream.data()), c.stream.size()),
                     PrinterState{});
        EXPECT_EQ(replies.onlyStatusRequests(), c.onlyRequests) << c.why;
    }
}

} // namespace
} // namespace kovra::vprinter
