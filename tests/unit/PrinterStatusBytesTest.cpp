// The real-time status bytes (answers to DLE EOT 1, 2 and 4) read as the
// condition the till reports.
#include "till/printer/PrinterStatusBytes.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using Reasons = std::vector<std::string>;

TEST(PrinterStatusBytesTest, ThreeStatusBytesTellTheCondition) {
    // A byte counts as a status only with bits 1 and 4 set and bits 0 and 7 clear, which makes
    // 0x12 the byte that reports nothing. The rows add bits to it: 0x1A is 0x12 plus the offline
    // bit 0x08, 0x16 as offline cause adds the cover bit 0x04, and 0x1E as paper status adds both
    // near-end bits 0x0C. "other" and "offline-report" appear only when neither cover nor paper
    // end explains the state.
    const struct {
        std::uint8_t printer, offlineCause, paper;
        bool answered, online;
        Reasons reasons;
        const char* why;
    } cases[] = {
        {0x12, 0x12, 0x12, true, true, {}, "ready: only the fixed bits"},
        {0x1A, 0x12, 0x12, true, false, {"offline-report"}, "offline for no named cause"},
        {0x1A, 0x16, 0x12, true, false, {"cover-open"}, "offline with the cover open"},
        {0x12, 0x16, 0x12, true, true, {"cover-open"}, "cover bit without the offline bit"},
        {0x1A, 0x32, 0x12, true, false, {"media-empty"}, "stopped by the paper end"},
        {0x12, 0x12, 0x72, true, true, {"media-empty"}, "paper end, both sensor bits"},
        {0x12, 0x12, 0x52, true, true, {"media-empty"}, "paper end, one sensor bit"},
        {0x12, 0x12, 0x1E, true, true, {"media-low"}, "paper near end, both sensor bits"},
        {0x12, 0x12, 0x16, true, true, {"media-low"}, "paper near end, one sensor bit"},
        {0x12, 0x12, 0x7E, true, true, {"media-empty"}, "near end and end: only empty"},
        {0x1A, 0x52, 0x12, true, false, {"other"}, "an error takes the printer offline"},
        {0x1A, 0x12, 0x1E, true, false, {"media-low", "offline-report"}, "near end is no cause of offline"},
        {0x1A,
         0x76,
         0x7E,
         true,
         false,
         {"media-empty", "cover-open"},
         "everything at once, in order; the error is the paper and the cover"},
        {0x1A, 0x72, 0x7E, true, false, {"media-empty"}, "the error bit that comes with the paper end"},
        {0x13, 0x12, 0x12, false, true, {}, "bit 0 set: not a status byte"},
        {0x12, 0x92, 0x12, false, true, {}, "bit 7 set: not a status byte"},
        {0x12, 0x12, 0x02, false, true, {}, "bit 4 clear: not a status byte"},
        {0x12, 0x12, 0x10, false, true, {}, "bit 1 clear: not a status byte"},
        {0x00, 0x00, 0x00, false, true, {}, "zeros are no answer"},
    };
    for (const auto& c : cases) {
        // One malformed byte spoils all three. The result then still says online with no reasons,
        // just like a ready printer, so only answered tells the two apart.
        const PrinterCondition condition = conditionFromRealTimeStatus(c.printer, c.offlineCause, c.paper);
        EXPECT_EQ(condition.answered, c.answered) << c.why;
        EXPECT_EQ(condition.online, c.online) << c.why;
        EXPECT_EQ(condition.reasons, c.reasons) << c.why;
    }
}

TEST(PrinterStatusBytesTest, OnlyTheExactProcessIdAnswerIsTaken) {
    // The ID holds a zero, 0xFF and the header's own first byte 0x37, so a comparison that stops
    // at NUL or searches for the header again would fail.
    const std::array<std::uint8_t, 4> id{0x01, 0x00, 0xFF, 0x37};
    const struct {
        // A reply is taken only when it is exactly seven bytes: two of header, the four of the ID
        // and a closing NUL.
        std::vector<std::uint8_t> reply;
        bool taken;
        const char* why;
    } cases[] = {
        {{0x37, 0x22, 0x01, 0x00, 0xFF, 0x37, 0x00}, true, "header, the ID, NUL"},
        {{0x37, 0x22, 0x01, 0x00, 0xFF, 0x38, 0x00}, false, "another ID"},
        {{0x37, 0x23, 0x01, 0x00, 0xFF, 0x37, 0x00}, false, "another block's header"},
        {{0x37, 0x22, 0x01, 0x00, 0xFF, 0x37}, false, "no NUL"},
        {{0x37, 0x22, 0x01, 0x00, 0xFF, 0x37, 0x01}, false, "not ended by NUL"},
        {{0x37, 0x22, 0x01, 0x00, 0xFF, 0x37, 0x00, 0x00}, false, "longer"},
        {{}, false, "nothing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isProcessIdReply(c.reply, id), c.taken) << c.why;
}

} // namespace
} // namespace kovra
