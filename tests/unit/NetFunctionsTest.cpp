// The kitchen and network printer functions as the page calls them: through
// their rows of the function table, with scripted sockets and a fixed local
// address table.
#include "platform/network/Ipv4Address.h"

#include "tests/fixtures/DeviceTestBed.h"
#include "tests/fixtures/Hex.h"
#include "tests/fixtures/TestProfiles.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::hex;
using test::js;

// Each test gets its own instance, so slots, kitchen list and scripted network start afresh. The
// calls share state: startIPPrintTask fills a slot, a connect step opens its socket, and only then
// do the ByNet functions have somewhere to send.
class NetFunctionsTest : public ::testing::Test, public test::DeviceTestBed {
protected:
    void SetUp() override { devices.printers.kitchenProfile() = test::kitchenProfile(); }
};

// The slot loop after the three refused calls proves that a refusal also leaves the table
// untouched. Valid indices run from 0 to 5, so 6 is the first one outside.
TEST_F(NetFunctionsTest, StartIPPrintTaskNamesASlotOnlyWithExactlyTwoArguments) {
    EXPECT_EQ(call("startIPPrintTask", {js("192.168.1.50")}), no);
    EXPECT_EQ(call("startIPPrintTask", {js("192.168.1.50"), js(2), js(3)}), no);
    EXPECT_EQ(call("startIPPrintTask", {js("192.168.1.50"), js(6)}), no) << "the table has six slots";
    for (int index = 0; index < KitchenSlots::slotCount; ++index)
        EXPECT_EQ(devices.kitchenSlots.slot(index).addressText(), "") << index;

    EXPECT_EQ(call("startIPPrintTask", {js("192.168.1.50"), js(2)}), yes);
    EXPECT_EQ(devices.kitchenSlots.slot(2).addressText(), "192.168.1.50");
    EXPECT_TRUE(network.sockets().empty()) << "no connection yet";
}

// Both calls answer undefined, so only the slot's address text tells the ignored call from the one
// that cleared it. It is the argument count that matters: 0 would be a valid slot index.
TEST_F(NetFunctionsTest, EndIPPrintTaskWithAnArgumentDoesNothing) {
    call("startIPPrintTask", {js("10.0.0.1"), js(0)});
    EXPECT_EQ(call("endIPPrintTask", {js(0)}), undefined);
    EXPECT_EQ(devices.kitchenSlots.slot(0).addressText(), "10.0.0.1");
    EXPECT_EQ(call("endIPPrintTask"), undefined);
    EXPECT_EQ(devices.kitchenSlots.slot(0).addressText(), "");
}

TEST_F(NetFunctionsTest, KitchenItemsAreQueuedWithExactlySevenArgumentsAndPrintedInGbk) {
    call("startIPPrintTask", {js("10.0.0.1"), js(1)});
    EXPECT_EQ(call("addMultiPrinterTaskItem", {js(1), js(""), js("桌1"), js("zoomW"), js(0), js(false)}), no);
    EXPECT_EQ(devices.kitchenList.size(), 0u);
    EXPECT_EQ(
        call("addMultiPrinterTaskItem", {js(1), js(""), js("桌1"), js("zoomW"), js(2), js(true), js(1)}),
        undefined);
    EXPECT_EQ(devices.kitchenList.size(), 1u);

    EXPECT_EQ(call("printMultiKitchenTaskList", {js("ignored")}), undefined);
    // The item, then how the printer is (the double answers nothing).
    EXPECT_EQ(hex(network.bytesSentTo("10.0.0.1")),
              "1B 43 03 01 01 1D 21 10 D7 C0 31 1D 21 00 1B 4A 02 1D 56 01 10 04 01 10 04 02 10 04 04");
    EXPECT_EQ(devices.kitchenList.size(), 0u);
    EXPECT_EQ(network.openSocketCount(), 0u);
}

TEST_F(NetFunctionsTest, ByNetFunctionsWithTheWrongCountSendNothing) {
    call("startIPPrintTask", {js("10.0.0.1"), js(0)});
    // Connecting first makes the empty byte string below meaningful: with no open connection
    // nothing could arrive, whatever the argument count.
    ASSERT_EQ(devices.kitchenSlots.connectKitchenSlots(), KitchenSlots::allConnected);

    EXPECT_EQ(call("rollPaperByNet", {js(0)}), undefined);
    EXPECT_EQ(call("rollPaperByNet", {js(0), js(1), js(2)}), undefined);
    EXPECT_EQ(call("printTextByNet", {js(0)}), undefined);
    EXPECT_EQ(call("cutPaperByNet"), undefined);
    EXPECT_EQ(call("cutPaperByNet", {js(0), js(1), js(2)}), undefined);
    EXPECT_EQ(network.bytesSentTo("10.0.0.1"), "");

    // The zoom counts only with exactly three arguments: AB gets the 1D 21 11 prefix, while C,
    // sent with a fourth argument, goes out plain but is still followed by the reset 1D 21 00.
    // cutPaperByNet sends 1D 56 00 without a flag and 1D 56 01 with false. Rolling by 3 sends 15
    // hex, which is 21, or 7 for each unit.
    EXPECT_EQ(call("printTextByNet", {js(0), js("AB"), js("zoomIn")}), undefined);
    EXPECT_EQ(call("printTextByNet", {js(0), js("C"), js("zoomIn"), js("extra")}), undefined);
    EXPECT_EQ(call("cutPaperByNet", {js(0)}), undefined);
    EXPECT_EQ(call("cutPaperByNet", {js(0), js(false)}), undefined);
    EXPECT_EQ(call("rollPaperByNet", {js(0), js(3)}), undefined);
    EXPECT_EQ(hex(network.bytesSentTo("10.0.0.1")), "1D 21 11 41 42 1D 21 00 "
                                                    "43 1D 21 00 "
                                                    "1D 56 00 1D 56 01 "
                                                    "1B 4A 15");
    EXPECT_EQ(call("printTextByNet", {js(7), js("AB")}), undefined) << "outside the table: nothing";
}

TEST_F(NetFunctionsTest, KitchenPrintingAndByNetSendsHoldTheDeviceLock) {
    std::size_t sends = 0, locked = 0;
    // The hook runs during each send and counts the sends that find the device lock taken.
    // Comparing the two totals catches a single unlocked send on either path; the check that sends
    // is above zero stops 0 == 0 from passing.
    network.duringSend = [&] {
        ++sends;
        locked += test::deviceLockHeldElsewhere(devices.deviceLock) ? 1 : 0;
    };
    call("startIPPrintTask", {js("10.0.0.1"), js(0)});
    call("addMultiPrinterTaskItem", {js(0), js(""), js("A"), js(""), js(1), js(true), js(0)});
    call("printMultiKitchenTaskList");
    // Printing the list closes its sockets, so the slots must be connected again before the ByNet
    // calls can send.
    ASSERT_EQ(devices.kitchenSlots.connectKitchenSlots(), KitchenSlots::allConnected);
    call("printTextByNet", {js(0), js("B")});
    call("cutPaperByNet", {js(0)});
    call("rollPaperByNet", {js(0), js(1)});
    EXPECT_GT(sends, 0u);
    EXPECT_EQ(locked, sends);
}

TEST_F(NetFunctionsTest, GetIPPrinterListAnswersTheFoundAddressesOrNothing) {
    interfaces.rows = {{{*Ipv4Address::parse("10.0.0.6"), *Ipv4Address::parse("255.255.255.252")}}};
    network.otherAddresses.connect = TcpConnectResult::NoAnswer;
    network.script("10.0.0.5", {});
    EXPECT_EQ(call("getIPPrinterList", {js("ignored")}), DeviceResult::strings({"10.0.0.5"}));

    // An unreadable table differs from a search without finds: the page gets undefined and a
    // message box.
    interfaces.rows = std::nullopt;
    EXPECT_EQ(call("getIPPrinterList"), undefined);
    EXPECT_EQ(messageBox.shown.back().text, "获取本地IP地址失败！\n");
}

} // namespace
} // namespace kovra
