/*
 * Sends the bridge messages through their GVariant and JSON forms and compares what comes back
 * with what went in. Payloads of a wrong shape must give an empty result instead of a partly
 * filled message. Beyond the round trips, names, JSON text and GVariant types are compared with
 * literals, because a change made to packing and unpacking alike would still pass a round trip.
 * Each variant is sunk on creation and released by the test, so the pack and unpack functions are
 * exercised with a reference the test owns.
 */
#include "till/bridge/BridgeProtocol.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace kovra {
namespace {

// Each message survives the trip through its GVariant form unchanged, and a
// payload of another shape is refused rather than misread.
TEST(BridgeProtocol, MessagesRoundTrip) {
    BridgeProtocol::StartupData startup{
        "/opt/kovra/kovratill", "/Plovia/assets/www", {"http://127.0.0.1:8080", "https://till.local"}};
    // New variants start with a floating reference. Sinking makes it the test's own, and the
    // g_variant_unref below gives it back.
    GVariant* packed = g_variant_ref_sink(BridgeProtocol::packStartupData(startup));
    const auto unpacked = BridgeProtocol::unpackStartupData(packed);
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(unpacked->helperProgram, startup.helperProgram);
    EXPECT_EQ(unpacked->pageFolder, startup.pageFolder);
    EXPECT_EQ(unpacked->trustedOrigins, startup.trustedOrigins);
    g_variant_unref(packed);

    // Both values are tried, so an unpacker that ignored its payload and gave a fixed answer would
    // fail.
    for (bool editable : {true, false}) {
        GVariant* focus = g_variant_ref_sink(BridgeProtocol::packFocusedNodeChanged(editable));
        EXPECT_EQ(BridgeProtocol::unpackFocusedNodeChanged(focus), editable);
        g_variant_unref(focus);
    }

    GVariant* console = g_variant_ref_sink(BridgeProtocol::packConsoleEntry({"总计", "file:///a.html", 12}));
    const auto entry = BridgeProtocol::unpackConsoleEntry(console);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->message, "总计");
    EXPECT_EQ(entry->source, "file:///a.html");
    EXPECT_EQ(entry->line, 12u);
    g_variant_unref(console);
}

TEST(BridgeProtocol, RefusesPayloadsOfAnotherShape) {
    // A tuple holding one string matches none of the three messages; a null payload must be
    // refused in the same way.
    GVariant* wrong = g_variant_ref_sink(g_variant_new("(s)", "x"));
    EXPECT_FALSE(BridgeProtocol::unpackStartupData(wrong));
    EXPECT_FALSE(BridgeProtocol::unpackFocusedNodeChanged(wrong));
    EXPECT_FALSE(BridgeProtocol::unpackConsoleEntry(wrong));
    EXPECT_FALSE(BridgeProtocol::unpackFocusedNodeChanged(nullptr));
    g_variant_unref(wrong);
}

TEST(BridgeProtocol, MessageNamesAreExact) {
    EXPECT_STREQ(BridgeProtocol::focusedNodeChanged, "ClientRenderer.FocusedNodeChanged");
    EXPECT_STREQ(BridgeProtocol::printTaskMessage, "printTaskMessage");
    EXPECT_STREQ(BridgeProtocol::printerHealth, "kovra.printerHealth");
    EXPECT_STREQ(BridgeProtocol::journalAction, "kovra.journalAction");
}

// Sample chosen to expose lossy conversions. The id 9007199254740993 is 2^53 + 1, which a double
// would round to 9007199254740992. The first line mixes multi-byte characters, quotes and a
// newline to exercise escaping, and waiting is 3 with two tickets listed, so it cannot be derived
// from the list.
BridgeProtocol::PrinterHealthMessage paperOutWithTickets() {
    return {.printer = "10.0.0.23:9100",
            .online = false,
            .reasons = {"media-empty", "cover-open"},
            .waiting = 3,
            .tickets = {{41, "held", "红烧肉 ×2 \"辣\"\n桌 7", 300}, {9007199254740993, "sending", "", 0}},
            .journalProblem = "disk full",
            .cancelled = true};
}

TEST(BridgeProtocol, PrinterHealthRoundTripsThroughItsMessage) {
    const auto message = paperOutWithTickets();
    GVariant* packed = g_variant_ref_sink(BridgeProtocol::packPrinterHealth(message));
    EXPECT_EQ(BridgeProtocol::unpackPrinterHealth(packed), message);
    g_variant_unref(packed);

    // A ready printer with nothing to decide: empty arrays and strings.
    BridgeProtocol::PrinterHealthMessage ready;
    ready.printer = "KovraPOS58";
    // Goes through the JSON text alone, without the GVariant around it.
    EXPECT_EQ(BridgeProtocol::parsePrinterHealthJson(BridgeProtocol::printerHealthJson(ready)), ready);
}

// The members as the other side reads them, by name and JSON type.
TEST(BridgeProtocol, PrinterHealthJsonHasTheAgreedMembers) {
    // Compared as text, so member order and spacing are fixed too. In the raw string, \" and \n
    // are the two-character JSON escapes, while the Chinese text stays unescaped and the large id
    // is a plain number.
    EXPECT_EQ(
        BridgeProtocol::printerHealthJson(paperOutWithTickets()),
        R"({"printer":"10.0.0.23:9100","online":false,"reasons":["media-empty","cover-open"],"waiting":3,)"
        R"("tickets":[{"id":41,"state":"held","firstLine":"红烧肉 ×2 \"辣\"\n桌 7","ageSeconds":300},)"
        R"({"id":9007199254740993,"state":"sending","firstLine":"","ageSeconds":0}],)"
        R"("journalProblem":"disk full","cancelled":true})");
}

// A journal line cut inside a character still gives a message (with the
// broken bytes replaced), not a lost report.
TEST(BridgeProtocol, PrinterHealthKeepsAReportWithBrokenText) {
    BridgeProtocol::PrinterHealthMessage message;
    message.printer = "KovraPOS58";
    // The byte E7 opens a three-byte character, but only one continuation byte follows before the
    // x. GVariant strings must be valid UTF-8, so the repair has to happen before packing.
    message.tickets.push_back({1, "held", std::string("\xe7\xba", 2) + "x", 5});
    GVariant* packed = g_variant_ref_sink(BridgeProtocol::packPrinterHealth(message));
    const auto unpacked = BridgeProtocol::unpackPrinterHealth(packed);
    ASSERT_TRUE(unpacked);
    ASSERT_EQ(unpacked->tickets.size(), 1u);
    // Asks only for valid text with its intact tail, leaving open which replacement is used.
    EXPECT_TRUE(g_utf8_validate(unpacked->tickets[0].firstLine.c_str(), -1, nullptr));
    EXPECT_TRUE(unpacked->tickets[0].firstLine.ends_with("x"));
    g_variant_unref(packed);
}

TEST(BridgeProtocol, PrinterHealthRefusesJsonOfAnotherShape) {
    // The first three are not JSON objects at all. The others each break a full message in one
    // place: cancelled missing, a number as printer, a string as online, a number among the
    // reasons, a fractional waiting, a ticket with only an id, and an object in place of the
    // ticket array.
    const char* const refused[] = {
        "",
        "[]",
        "not json",
        R"({"printer":"p","online":true,"reasons":[],"waiting":0,"tickets":[],"journalProblem":""})",
        R"({"printer":1,"online":true,"reasons":[],"waiting":0,"tickets":[],"journalProblem":"","cancelled":false})",
        R"({"printer":"p","online":"yes","reasons":[],"waiting":0,"tickets":[],"journalProblem":"","cancelled":false})",
        R"({"printer":"p","online":true,"reasons":[3],"waiting":0,"tickets":[],"journalProblem":"","cancelled":false})",
        R"({"printer":"p","online":true,"reasons":[],"waiting":0.5,"tickets":[],"journalProblem":"","cancelled":false})",
        R"({"printer":"p","online":true,"reasons":[],"waiting":0,"tickets":[{"id":1}],"journalProblem":"","cancelled":false})",
        R"({"printer":"p","online":true,"reasons":[],"waiting":0,"tickets":{},"journalProblem":"","cancelled":false})",
    };
    for (const char* json : refused)
        EXPECT_FALSE(BridgeProtocol::parsePrinterHealthJson(json)) << json;
    // Nesting deeper than any stack: refused, not a crash.
    EXPECT_FALSE(BridgeProtocol::parsePrinterHealthJson(std::string(200000, '[')));

    GVariant* twoStrings = g_variant_ref_sink(g_variant_new("(ss)", "{}", "{}"));
    EXPECT_FALSE(BridgeProtocol::unpackPrinterHealth(twoStrings));
    g_variant_unref(twoStrings);
}

TEST(BridgeProtocol, JournalActionRoundTripsAndRefusesOtherActions) {
    using Kind = BridgeProtocol::JournalAction::Kind;
    // INT64_MAX shows that ids keep all 64 bits. The empty list matters because GVariant cannot
    // infer an element type from no elements, so packing has to name it.
    for (const BridgeProtocol::JournalAction& action :
         {BridgeProtocol::JournalAction{Kind::Print, {3, 4, INT64_MAX}},
          BridgeProtocol::JournalAction{Kind::Discard, {}}}) {
        GVariant* packed = g_variant_ref_sink(BridgeProtocol::packJournalAction(action));
        EXPECT_EQ(BridgeProtocol::unpackJournalAction(packed), action);
        g_variant_unref(packed);
    }
    GVariant* print = g_variant_ref_sink(BridgeProtocol::packJournalAction({Kind::Print, {7}}));
    EXPECT_STREQ(g_variant_get_type_string(print), "(sax)");
    // FALSE leaves out type annotations, so the id prints as 7 without int64; the type string
    // checked above covers the width. The returned text belongs to the caller.
    gchar* text = g_variant_print(print, FALSE);
    EXPECT_STREQ(text, "('print', [7])");
    g_free(text);
    g_variant_unref(print);

    // Near misses: an unknown action word in the right type, a known word with 32-bit ids, and a
    // tuple without the id array. The first can be refused only by looking at the word itself.
    for (GVariant* refused :
         {g_variant_new_parsed("('reprint', [int64 1])"), g_variant_new_parsed("('print', [int32 1])"),
          g_variant_new_parsed("('discard',)")}) {
        g_variant_ref_sink(refused);
        EXPECT_FALSE(BridgeProtocol::unpackJournalAction(refused));
        g_variant_unref(refused);
    }
    EXPECT_FALSE(BridgeProtocol::unpackJournalAction(nullptr));
}

} // namespace
} // namespace kovra
