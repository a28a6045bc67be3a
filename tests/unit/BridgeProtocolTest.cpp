#include "till/bridge/BridgeProtocol.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

// Each message survives the trip through its GVariant form unchanged, and a
// payload of another shape is refused rather than misread.
TEST(BridgeProtocol, MessagesRoundTrip) {
    BridgeProtocol::StartupData startup{
        "/opt/kovra/kovratill", "/Plovia/assets/www", {"http://127.0.0.1:8080", "https://till.local"}};
    GVariant* packed = g_variant_ref_sink(BridgeProtocol::packStartupData(startup));
    const auto unpacked = BridgeProtocol::unpackStartupData(packed);
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(unpacked->helperProgram, startup.helperProgram);
    EXPECT_EQ(unpacked->pageFolder, startup.pageFolder);
    EXPECT_EQ(unpacked->trustedOrigins, startup.trustedOrigins);
    g_variant_unref(packed);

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
}

} // namespace
} // namespace kovra
