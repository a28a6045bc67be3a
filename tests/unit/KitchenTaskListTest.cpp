// Kitchen tickets: the bytes of one item, and a run of the list over the six
// kitchen slots with a scripted network.
#include "till/network-printers/KitchenTaskList.h"
#include "till/network-printers/PrinterLinkTable.h"

#include "tests/fixtures/Hex.h"
#include "tests/fixtures/MemoryPrintJournal.h"
#include "tests/fixtures/RecordingMessageBox.h"
#include "tests/fixtures/ScriptedTcpNetwork.h"
#include "tests/fixtures/TestProfiles.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::hex;
using test::kitchenProfile;

// Puts the arguments the cases vary most first. The head comes last here but second in
// KitchenTaskItem, so the two orders must not be mixed up.
KitchenTaskItem item(std::int32_t slot, std::string text, std::string size = "", std::int32_t feed = 0,
                     bool cut = false, std::int32_t alert = 0, std::string head = "") {
    return KitchenTaskItem{slot, std::move(head), std::move(text), std::move(size), feed, cut, alert};
}

// The three bytes at the end are put into the profile before the item is turned into commands.
// Left out, they mean no pre-feed and normal size.
struct ItemCase {
    const char* why;
    KitchenTaskItem item;
    std::string expected;
    Byte rollP1 = 0;
    Byte rollP2 = 0;
    Byte zoomBefore = 0;
};

TEST(KitchenTaskListTest, ItemBytesAreOneSendPerStep) {
    // Each pair of brackets in the expected text is one send. With roll p1 = 2 and p2 = 2 the
    // pre-feed is 2 x 7 = 14 (0E), sent twice, and then the item's own feed of 3. A p2 of 200 read
    // as a signed byte is -56, so no pre-feed is sent. A feed of 300 is 0x12C, of which 2C
    // remains.
    const ItemCase cases[] = {
        {"zoomW: double width, the text, back to normal, nothing else", item(0, "AB", "zoomW"),
         "[1D 21 10] [41 42] [1D 21 00]"},
        {"zoomIn: p1 | p2", item(0, "AB", "zoomIn"), "[1D 21 11] [41 42] [1D 21 00]"},
        {"zoomH: p2", item(0, "AB", "zoomH"), "[1D 21 01] [41 42] [1D 21 00]"},
        {"another keyword keeps the size byte as it stands", item(0, "AB", "ZOOMW"),
         "[1D 21 11] [41 42] [1D 21 00]", 0, 0, 0x11},
        {"alert 1: the five alert bytes first", item(0, "AB", "", 0, false, 1),
         "[1B 43 03 01 01] [1D 21 00] [41 42] [1D 21 00]"},
        {"alert 2 is no alert", item(0, "AB", "", 0, false, 2), "[1D 21 00] [41 42] [1D 21 00]"},
        {"head bytes after the alert, before the size", item(0, "AB", "zoomW", 0, false, 1, "\x1B\x40"),
         "[1B 43 03 01 01] [1B 40] [1D 21 10] [41 42] [1D 21 00]"},
        {"feed 3 without pre-feed: the feed byte is 3, not 3 x 7", item(0, "AB", "", 3),
         "[1D 21 00] [41 42] [1D 21 00] [1B 4A 03]"},
        {"pre-feed p2 times p1 x 7, then the feed itself", item(0, "AB", "", 3),
         "[1D 21 00] [41 42] [1D 21 00] [1B 4A 0E] [1B 4A 0E] [1B 4A 03]", 2, 2},
        {"a pre-feed count above 127 is negative: none", item(0, "AB", "", 3),
         "[1D 21 00] [41 42] [1D 21 00] [1B 4A 03]", 2, 200},
        {"feed keeps its low byte", item(0, "AB", "", 300), "[1D 21 00] [41 42] [1D 21 00] [1B 4A 2C]"},
        {"no feed for 0 or less", item(0, "AB", "", -4), "[1D 21 00] [41 42] [1D 21 00]"},
        {"cut: byte 2 is the cut p", item(0, "AB", "", 0, true), "[1D 21 00] [41 42] [1D 21 00] [1D 56 01]"},
        {"text queued as the page gave it goes out in GBK", item(0, "桌", "zoomW"),
         "[1D 21 10] [D7 C0] [1D 21 00]"},
    };
    for (const ItemCase& c : cases) {
        // Every case needs a fresh profile, because itemCommands writes the size, feed and cut
        // bytes into the one it is given.
        PrinterProfile profile = kitchenProfile();
        profile.rollP1 = c.rollP1;
        profile.rollP2 = c.rollP2;
        // The third byte of the size command is the size itself. Presetting it to 0x11 shows that
        // an unknown keyword leaves it alone, since only that byte tells the difference.
        profile.zoom[2] = c.zoomBefore;
        EXPECT_EQ(hex(KitchenTaskList::itemCommands(c.item, profile)), c.expected) << c.why;
    }
}

TEST(KitchenTaskListTest, PrintingChangesTheProfileInPlace) {
    PrinterProfile profile = kitchenProfile();
    // The returned bytes are ignored; what counts is the state left in the profile, which the next
    // item starts from.
    KitchenTaskList::itemCommands(item(0, "AB", "zoomIn", 5, true), profile);
    EXPECT_EQ(profile.zoom[2], 0) << "back to normal size";
    EXPECT_EQ(profile.roll[2], 5);
    EXPECT_EQ(profile.cut[2], 1) << "stays for later cuts";
}

// Two of the six slots get a printer, 1 and 4, so the tests can tell a slot without an address
// from one outside the table. The list works on the other members, so it is declared after all of
// them.
class KitchenListRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        printers.kitchenProfile() = kitchenProfile();
        ASSERT_TRUE(slots.assignSlot("10.0.0.1", 1));
        ASSERT_TRUE(slots.assignSlot("10.0.0.4", 4));
    }

    test::ScriptedTcpNetwork network;
    test::RecordingMessageBox messageBox;
    PrinterRegistry printers;
    KitchenSlots slots{network, messageBox};
    test::MemoryPrintJournal journal;
    PrinterLinkTable links{network};
    KitchenTaskList list{slots, printers, journal.journal, links, "REPRINT"};
};

TEST_F(KitchenListRunTest, EmptyListConnectsNothing) {
    list.printKitchenList();
    // An empty list ends the run before any socket is made, not merely before a connection.
    EXPECT_TRUE(network.sockets().empty());
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(KitchenListRunTest, ItemsGoToTheirSlotsPrintersInOrderOverOneConnectionEach) {
    list.add(item(1, "A"));
    list.add(item(4, "B"));
    list.add(item(1, "C"));
    list.printKitchenList();

    // Without brackets this is the plain byte stream: ticket A and then ticket C, each with its
    // size command before and after the text. B was queued between them but went to the other
    // printer.
    EXPECT_EQ(hex(network.bytesSentTo("10.0.0.1")), "1D 21 00 41 1D 21 00 1D 21 00 43 1D 21 00");
    EXPECT_EQ(hex(network.bytesSentTo("10.0.0.4")), "1D 21 00 42 1D 21 00");
    // Two entries for three tickets: the connection to slot 1 stays open between A and C.
    EXPECT_EQ(network.connectAttempts(), (std::vector<std::string>{"10.0.0.1", "10.0.0.4"}));
    EXPECT_EQ(network.openSocketCount(), 0u) << "every slot closed after the run";
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(KitchenListRunTest, ItemsWithoutAPrinterAreDroppedAndTheRestPrinted) {
    list.add(item(6, "X"));
    list.add(item(-1, "Y"));
    list.add(item(2, "Z")); // slot 2 has no address
    list.add(item(4, "B"));
    // Turning an item into commands can change the shared profile, so a copy is taken to show that
    // the dropped items leave nothing behind. Ticket B sets the size to 0 and back to 0, which
    // changes nothing either.
    const PrinterProfile before = printers.kitchenProfile();
    list.printKitchenList();

    EXPECT_EQ(hex(network.bytesSentTo("10.0.0.4")), "1D 21 00 42 1D 21 00");
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(messageBox.shown.empty());
    EXPECT_EQ(printers.kitchenProfile(), before);
}

// The arrange step is a plain function pointer, so its lambdas cannot capture anything and get the
// network to change as their argument.
struct ConnectFailure {
    const char* why;
    void (*arrange)(test::ScriptedTcpNetwork&);
    std::string message;
};

TEST_F(KitchenListRunTest, AFailedConnectShowsWhyKeepsTheListAndClosesEverySlot) {
    const ConnectFailure failures[] = {
        {"printer does not answer",
         [](test::ScriptedTcpNetwork& n) { n.script("10.0.0.4", {TcpConnectResult::NoAnswer}); },
         "设备未就绪!"},
        {"socket error",
         [](test::ScriptedTcpNetwork& n) { n.script("10.0.0.4", {TcpConnectResult::SocketError}); },
         "参数错误!"},
        {"socket cannot be made non-blocking",
         [](test::ScriptedTcpNetwork& n) { n.nonBlockingWorks = false; }, "通讯模式更改错误!"},
        {"no socket could be made", [](test::ScriptedTcpNetwork& n) { n.socketsAvailable = false; },
         "参数错误!"},
    };
    for (const ConnectFailure& failure : failures) {
        // These locals hide the fixture's members of the same names, so each failure starts with
        // its own network, slots and list. Only the printers with their kitchen profile come from
        // the fixture.
        test::ScriptedTcpNetwork network;
        test::RecordingMessageBox messageBox;
        KitchenSlots slots{network, messageBox};
        test::MemoryPrintJournal journal;
        PrinterLinkTable links{network};
        KitchenTaskList list{slots, printers, journal.journal, links, "REPRINT"};
        // SetUp named the fixture's slots, not these local ones, so the addresses have to be given
        // again.
        slots.assignSlot("10.0.0.1", 1);
        slots.assignSlot("10.0.0.4", 4);
        list.add(item(1, "A"));
        list.add(item(4, "B"));
        failure.arrange(network);

        list.printKitchenList();
        EXPECT_EQ(messageBox.shown, (std::vector<test::RecordingMessageBox::Shown>{{"", failure.message}}))
            << failure.why;
        EXPECT_EQ(list.size(), 2u) << failure.why;
        // Slot 1 comes before slot 4 and may well have connected, but it got no byte: printing
        // starts only after every named slot is connected. That is why the whole list can be kept
        // and run again without printing a ticket twice.
        EXPECT_EQ(network.bytesSentTo("10.0.0.1") + network.bytesSentTo("10.0.0.4"), "") << failure.why;
        EXPECT_EQ(network.openSocketCount(), 0u)
            << failure.why << ": slot 1 had connected, and is closed too";
        EXPECT_FALSE(slots.slotSocketsMade()) << failure.why;

        // Once the printer answers, the whole list is printed.
        network.otherAddresses = {};
        // Takes back whatever arrange changed, whichever of the four cases ran, so the same list
        // can be run again on a working network.
        network.script("10.0.0.4", {});
        network.nonBlockingWorks = true;
        network.socketsAvailable = true;
        list.printKitchenList();
        EXPECT_EQ(list.size(), 0u) << failure.why;
        EXPECT_EQ(hex(network.bytesSentTo("10.0.0.4")), "1D 21 00 42 1D 21 00") << failure.why;
    }
}

TEST_F(KitchenListRunTest, APrinterThatStopsTakingBytesHoldsUpNoOtherTicket) {
    // The connection succeeds, but the printer then refuses every send.
    network.script("10.0.0.1", {TcpConnectResult::Connected, false});
    // Feed and cut give this ticket several steps, so carrying on after the first refused send
    // would show up as more calls.
    list.add(item(1, "A", "", 2, true));
    list.add(item(4, "B"));
    list.add(item(1, "C"));
    list.printKitchenList();

    const auto sockets = network.sockets();
    // Counts calls, not bytes, over all sockets that reached this address: a refused send leaves
    // no bytes behind but still costs the run its waiting time.
    std::size_t callsToStuckPrinter = 0;
    for (const auto& socket : sockets)
        if (socket.connectedTo == "10.0.0.1")
            callsToStuckPrinter += socket.sendCalls;
    EXPECT_EQ(callsToStuckPrinter, 1u) << "after the first refused send the slot is given up for this run";
    EXPECT_EQ(hex(network.bytesSentTo("10.0.0.4")), "1D 21 00 42 1D 21 00");
    // Tickets A and C remain. C was never tried, but it must not overtake A, so it waits with it.
    EXPECT_EQ(list.size(), 2u) << "the stuck printer's tickets stay for the next run";
    EXPECT_EQ(network.openSocketCount(), 0u);

    // Once it takes bytes again, the half-sent ticket goes out whole, headed
    // as a reprint, and then the one that waited behind it.
    network.script("10.0.0.1", {});
    list.printKitchenList();
    EXPECT_EQ(list.size(), 0u);
    const std::string sent = network.bytesSentTo("10.0.0.1");
    // The mark comes first in the stream, before the size command of ticket A, so the kitchen sees
    // at once that this paper may repeat an earlier one.
    EXPECT_EQ(sent.rfind("REPRINT\r\n", 0), 0u) << hex(sent);
    // Searching from position 1 skips the mark at the start, so a hit would mean that C was marked
    // as well, though none of it had been sent.
    EXPECT_EQ(sent.find("REPRINT", 1), std::string::npos) << "only the ticket that was cut short";
    // REPRINT contains neither an A nor a C, so both searches find the ticket texts.
    EXPECT_LT(sent.find('A'), sent.find('C')) << hex(sent);
}

} // namespace
} // namespace kovra
