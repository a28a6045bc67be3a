// The six kitchen slots with a scripted network.
#include "till/network-printers/KitchenSlots.h"

#include "tests/fixtures/RecordingMessageBox.h"
#include "tests/fixtures/ScriptedTcpNetwork.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

// The slots keep working with the network and message box they are given, so they are declared
// last: built after both and destroyed before them.
class KitchenSlotsTest : public ::testing::Test {
protected:
    test::ScriptedTcpNetwork network;
    test::RecordingMessageBox messageBox;
    KitchenSlots slots{network, messageBox};
};

TEST_F(KitchenSlotsTest, NamingASlotConnectsNothingAndOnlySixSlotsExist) {
    EXPECT_TRUE(slots.assignSlot("192.168.1.50", 2));
    EXPECT_EQ(slots.slot(2).addressText(), "192.168.1.50");
    // Naming a slot only stores its text; sockets are first made by connectKitchenSlots.
    EXPECT_TRUE(network.sockets().empty());

    // 6 is the first index past the table, whose slots run from 0 to 5.
    for (const std::int32_t outside : {6, -1, 1000})
        EXPECT_FALSE(slots.assignSlot("192.168.1.51", outside)) << outside;
    // Goes over the whole table so that a refused index which still wrote into some slot would be
    // noticed.
    for (int index = 0; index < KitchenSlots::slotCount; ++index)
        EXPECT_EQ(slots.slot(index).addressText(), index == 2 ? "192.168.1.50" : "") << index;
}

TEST_F(KitchenSlotsTest, OnlyTheSetSlotIsConnected) {
    slots.assignSlot("192.168.1.50", 3);
    EXPECT_EQ(slots.connectKitchenSlots(), KitchenSlots::allConnected);
    EXPECT_EQ(network.connectAttempts(), std::vector<std::string>{"192.168.1.50"});
    for (int index = 0; index < KitchenSlots::slotCount; ++index)
        EXPECT_EQ(slots.slot(index).connected(), index == 3) << index;
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(KitchenSlotsTest, TextThatIsNoAddressIsAPrinterThatDoesNotAnswer) {
    slots.assignSlot("kitchen", 0);
    // The text is rejected before the network is asked, yet the caller gets the same answer and
    // the user the same message as for a printer that stays silent.
    EXPECT_EQ(slots.connectKitchenSlots(), KitchenSlots::printerNoAnswer);
    EXPECT_TRUE(network.connectAttempts().empty());
    EXPECT_EQ(messageBox.shown, (std::vector<test::RecordingMessageBox::Shown>{{"", "设备未就绪!"}}));
}

TEST_F(KitchenSlotsTest, AfterAContextReleaseNewSocketsReplaceTheOldOnes) {
    slots.assignSlot("10.0.0.1", 0);
    ASSERT_EQ(slots.connectKitchenSlots(), KitchenSlots::allConnected);
    // Six sockets although one slot is named: connecting makes a socket for every slot and then
    // connects only those with an address.
    ASSERT_EQ(network.openSocketCount(), 6u);

    slots.onContextReleased();
    EXPECT_FALSE(slots.slotSocketsMade());
    EXPECT_TRUE(slots.slot(0).connected()) << "a release does not close the sockets";

    ASSERT_EQ(slots.connectKitchenSlots(), KitchenSlots::allConnected);
    // The network also lists closed sockets, so 12 means six old and six new. Only the count of
    // open ones shows that the old six were let go.
    EXPECT_EQ(network.sockets().size(), 12u);
    EXPECT_EQ(network.openSocketCount(), 6u) << "the replaced sockets are closed, not leaked";
}

TEST_F(KitchenSlotsTest, CloseKeepsTheAddressesEndClearsThem) {
    slots.assignSlot("10.0.0.1", 0);
    slots.assignSlot("10.0.0.5", 5);
    ASSERT_EQ(slots.connectKitchenSlots(), KitchenSlots::allConnected);

    slots.closeKitchenSlots();
    EXPECT_EQ(network.openSocketCount(), 0u);
    EXPECT_FALSE(slots.slot(0).connected());
    EXPECT_EQ(slots.slot(5).addressText(), "10.0.0.5");

    // Succeeds without naming the slots again, because closing kept their addresses; clearSlots
    // then closes the sockets and forgets the addresses as well.
    ASSERT_EQ(slots.connectKitchenSlots(), KitchenSlots::allConnected);
    slots.clearSlots();
    EXPECT_EQ(network.openSocketCount(), 0u);
    EXPECT_EQ(slots.slot(0).addressText(), "");
    EXPECT_EQ(slots.slot(5).addressText(), "");
}

TEST_F(KitchenSlotsTest, SendingNeedsAConnectedSlotInsideTheTable) {
    const std::uint8_t bytes[] = {0x41};
    slots.assignSlot("10.0.0.1", 0);
    EXPECT_FALSE(slots.sendOnSlot(0, bytes)) << "named but not connected";
    ASSERT_EQ(slots.connectKitchenSlots(), KitchenSlots::allConnected);
    EXPECT_TRUE(slots.sendOnSlot(0, bytes));
    EXPECT_FALSE(slots.sendOnSlot(6, bytes));
    EXPECT_FALSE(slots.sendOnSlot(-1, bytes));
    // A single A arrived, so the three refused sends put nothing on the wire.
    EXPECT_EQ(network.bytesSentTo("10.0.0.1"), "A");
}

} // namespace
} // namespace kovra
