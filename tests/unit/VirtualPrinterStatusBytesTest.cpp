// The status a printer in trouble reports: one row per state, the bytes of
// DLE EOT 1, 2 and 4, GS r 1 and automatic status back as hex.
#include "till/virtual-printer/PrinterStatusBytes.h"

#include "tests/fixtures/Hex.h"

#include <gtest/gtest.h>

namespace kovra::vprinter {
namespace {

using test::hex;

TEST(VirtualPrinterStatusBytesTest, EachStateReportsItsBitsAroundTheFixedOnes) {
    // Each state adds bits to a fixed value. For DLE EOT 2 that is 12, plus 04 for an open cover,
    // 20 for paper out and 40 for switched offline, so everything at once gives 76. For DLE EOT 4,
    // near end adds 0C (1E) and paper out another 60 (7E). The automatic status starts from 10,
    // with 08 for offline and 20 for the cover.
    const struct {
        const char* why;
        PrinterState state;
        const char* printer;      // DLE EOT 1
        const char* offlineCause; // DLE EOT 2
        const char* rollPaper;    // DLE EOT 4
        const char* paperSensor;  // GS r 1
        const char* automatic;    // GS a
    } cases[] = {
        {"ready: only the fixed bits", {}, "12", "12", "12", "00", "10 00 00 00"},
        {"near end: still prints, so still online",
         {Paper::nearEnd, false, true},
         "12",
         "12",
         "1E",
         "03",
         "10 00 03 00"},
        {"paper out: offline, stopped by paper end, sensors past near end too",
         {Paper::out, false, true},
         "1A",
         "32",
         "7E",
         "0F",
         "18 00 0F 00"},
        {"cover open: offline, cover bit", {Paper::ok, true, true}, "1A", "16", "12", "00", "38 00 00 00"},
        {"switched offline: the error bit gives the cause",
         {Paper::ok, false, false},
         "1A",
         "52",
         "12",
         "00",
         "18 00 00 00"},
        {"near end while offline", {Paper::nearEnd, false, false}, "1A", "52", "1E", "03", "18 00 03 00"},
        {"everything at once", {Paper::out, true, false}, "1A", "76", "7E", "0F", "38 00 0F 00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(realTimeStatus(c.state, 1)), c.printer) << c.why;
        EXPECT_EQ(hex(realTimeStatus(c.state, 2)), c.offlineCause) << c.why;
        // DLE EOT 3 has no column in the table because it stays at its fixed bits in every state.
        EXPECT_EQ(hex(realTimeStatus(c.state, 3)), "12") << c.why;
        EXPECT_EQ(hex(realTimeStatus(c.state, 4)), c.rollPaper) << c.why;
        EXPECT_EQ(hex(sensorStatus(c.state, 1)), c.paperSensor) << c.why;
        // 49 is the character '1'; the request may carry the number or the digit and gets the same
        // answer.
        EXPECT_EQ(hex(sensorStatus(c.state, 49)), c.paperSensor) << c.why;
        EXPECT_EQ(hex(sensorStatus(c.state, 2)), "00") << c.why << ": no drawer";
        EXPECT_EQ(hex(automaticStatus(c.state)), c.automatic) << c.why;
    }
}

TEST(VirtualPrinterStatusBytesTest, OnlyTheKnownRequestsAreAnswered) {
    // 0 and 5 lie just outside the answered range 1 to 4. An unknown request gets no bytes at all,
    // which differs from a status of 00.
    for (const unsigned n : {0u, 5u, 18u, 255u})
        EXPECT_EQ(realTimeStatus({}, n), "") << "DLE EOT " << n;
    for (const unsigned n : {0u, 3u, 48u, 51u})
        EXPECT_EQ(sensorStatus({}, n), "") << "GS r " << n;
}

TEST(VirtualPrinterStateTest, QueriesChangeOnlyWhatTheyNameAndRefuseUnknownWords) {
    // Paper and online differ from the defaults here, so a row shows whether a field the query
    // does not name was kept or reset. With paper=out, for instance, online has to remain false.
    const PrinterState nearEndOffline{Paper::nearEnd, false, false};
    const struct {
        const char* query;
        // Empty means the query was refused as a whole: paper=ok&colour=red changes nothing,
        // although its first part is valid. A name without a value is refused as well, but an
        // empty query or a trailing & is accepted.
        std::optional<PrinterState> after;
    } cases[] = {
        {"", nearEndOffline},
        {"paper=out", PrinterState{Paper::out, false, false}},
        {"cover=open&online=1", PrinterState{Paper::nearEnd, true, true}},
        {"online=1&paper=ok&cover=closed", PrinterState{}},
        {"paper=empty", std::nullopt},
        {"paper=ok&colour=red", std::nullopt},
        {"online=yes", std::nullopt},
        {"online", std::nullopt},
        {"paper=ok&", PrinterState{Paper::ok, false, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stateAfterQuery(nearEndOffline, c.query), c.after) << c.query;
    EXPECT_EQ(stateJson(nearEndOffline), R"({"paper":"near-end","cover":"closed","online":0})");
}

} // namespace
} // namespace kovra::vprinter
