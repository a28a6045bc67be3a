// Kitchen slots, the kitchen list and task links over real sockets, against
// fake ESC/POS printers on loopback addresses of their own.
#include "platform/network/PosixTcpNetwork.h"
#include "till/network-printers/KitchenSlotCommands.h"
#include "till/network-printers/KitchenSlots.h"
#include "till/network-printers/KitchenTaskList.h"
#include "till/network-printers/PrinterLinkTable.h"

#include "tests/fixtures/FakePrinter.h"
#include "tests/fixtures/Hex.h"
#include "tests/fixtures/MemoryPrintJournal.h"
#include "tests/fixtures/RecordingMessageBox.h"
#include "tests/fixtures/TestProfiles.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kovra {
namespace {

using test::FakePrinter;
using test::hex;
using test::kitchenProfile;

// Drives the printing code against listeners on loopback and judges it by the bytes and
// connections that arrive there. The kitchen tests bind a slot number to an address, then send
// either a whole list or single commands through the slots. The task link tests open a link, send
// one ticket and close the links, and look at the printer only after that close. Neither path is
// given a port, so printers are told apart by address alone and each scenario has its own.
constexpr char firstKitchen[] = "127.0.0.51";
constexpr char secondKitchen[] = "127.0.0.52";
constexpr char silentKitchen[] = "127.0.0.53"; // nothing ever listens here
constexpr char slowPrinter[] = "127.0.0.54";
constexpr char latePrinter[] = "127.0.0.55";
constexpr char stuckPrinter[] = "127.0.0.56";
constexpr char statusPrinter[] = "127.0.0.57";
constexpr char hangingUpPrinter[] = "127.0.0.58";

// The defaults make a plain line: normal size, no feed, no cut, no alert. The item's second field
// stays empty in all these tests.
KitchenTaskItem ticket(std::int32_t slot, std::string text, std::string size = "", std::int32_t feed = 0,
                       bool cut = false, std::int32_t alert = 0) {
    return KitchenTaskItem{slot, "", std::move(text), std::move(size), feed, cut, alert};
}

// Members are built in the order they are declared and destroyed in reverse. The list is
// constructed from slots, printers, journal and links, so it must stay below them.
class KitchenNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { printers.kitchenProfile() = kitchenProfile(); }

    PosixTcpNetwork network;
    test::RecordingMessageBox messageBox;
    PrinterRegistry printers;
    KitchenSlots slots{network, messageBox};
    test::MemoryPrintJournal journal;
    PrinterLinkTable links{network};
    KitchenTaskList list{slots, printers, journal.journal, links, "REPRINT"};
};

TEST_F(KitchenNetworkTest, AnOrderFansOutToTwoPrintersOverOneConnectionEach) {
    FakePrinter first(firstKitchen), second(secondKitchen);
    ASSERT_TRUE(first.listening()) << first.lastError();
    ASSERT_TRUE(second.listening()) << second.lastError();
    ASSERT_TRUE(slots.assignSlot(firstKitchen, 1));
    ASSERT_TRUE(slots.assignSlot(secondKitchen, 4));

    // The two items for slot 1 stand on either side of the one for slot 4, so the list has to sort
    // the order by slot and still keep AB before D.
    list.add(ticket(1, "AB", "zoomW", 0, false, 1));
    list.add(ticket(4, "C", "zoomIn", 3, true));
    list.add(ticket(1, "D"));
    list.printKitchenList();

    ASSERT_TRUE(first.waitUntilAllClosed());
    ASSERT_TRUE(second.waitUntilAllClosed());
    ASSERT_EQ(first.connectionCount(), 1u);
    ASSERT_EQ(second.connectionCount(), 1u);
    // The alert comes first, 1B 43 03 01 01. Then zoomW gives 1D 21 10, the text 41 42 and the
    // reset 1D 21 00. D has no size, yet is still framed by 1D 21 00 on both sides.
    EXPECT_EQ(hex(first.connections()[0].bytes), "1B 43 03 01 01 1D 21 10 41 42 1D 21 00 "
                                                 "1D 21 00 44 1D 21 00");
    // zoomIn gives 1D 21 11 before the C, the feed of 3 becomes 1B 4A 03, and the cut 1D 56 01
    // comes last.
    EXPECT_EQ(hex(second.connections()[0].bytes), "1D 21 11 43 1D 21 00 1B 4A 03 1D 56 01");
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(KitchenNetworkTest, APrinterThatDoesNotListenIsShownAndTheListKept) {
    // If something listened here the connect would succeed and the test would prove nothing.
    ASSERT_TRUE(FakePrinter::portFree(silentKitchen));
    FakePrinter first(firstKitchen);
    ASSERT_TRUE(first.listening()) << first.lastError();
    slots.assignSlot(firstKitchen, 0);
    slots.assignSlot(silentKitchen, 1);
    list.add(ticket(0, "A"));
    list.add(ticket(1, "B"));

    list.printKitchenList();
    // One message for the whole list, not one per item; the text says that the device is not
    // ready.
    EXPECT_EQ(messageBox.shown, (std::vector<test::RecordingMessageBox::Shown>{{"", "设备未就绪!"}}));
    EXPECT_EQ(list.size(), 2u);
    ASSERT_TRUE(first.waitForConnections(1));
    EXPECT_TRUE(first.waitUntilAllClosed()) << "slot 0 had connected: not left holding the printer";
    // Slot 0 was reachable but got no bytes: an order goes out only once its slots are connected,
    // so keeping both items cannot print A twice later.
    EXPECT_EQ(first.totalBytes(), 0u);
}

TEST_F(KitchenNetworkTest, TheByNetCommandsWriteOnAConnectedSlot) {
    FakePrinter first(firstKitchen);
    ASSERT_TRUE(first.listening()) << first.lastError();
    slots.assignSlot(firstKitchen, 2);
    ASSERT_EQ(slots.connectKitchenSlots(), KitchenSlots::allConnected);

    KitchenSlotCommands operations(slots, printers);
    operations.printText(2, "AB", "zoomH");
    operations.rollPaper(2, 2);
    operations.cutPaper(2, true);
    // No printer is assigned to slot 6, so this text must vanish without disturbing slot 2.
    operations.printText(6, "lost", std::nullopt);
    slots.closeKitchenSlots();

    ASSERT_TRUE(first.waitUntilAllClosed());
    // The roll of 2 arrives as 0E, which is 14, while the list's feed of 3 went out above as 03:
    // the two paths do not count feed in the same unit.
    EXPECT_EQ(hex(first.allBytes()), "1D 21 01 41 42 1D 21 00 1B 4A 0E 1D 56 01");
}

class TaskLinkNetworkTest : public ::testing::Test {
protected:
    PosixTcpNetwork network;
};

TEST_F(TaskLinkNetworkTest, ASlowPrinterReceivesALargeTicketWhole) {
    FakePrinter printer(slowPrinter, FakePrinter::SlowReading{});
    ASSERT_TRUE(printer.listening()) << printer.lastError();
    std::string ticket(4 * 1024 * 1024, '\0');
    // The pattern shifts by one every 4096 bytes: offset 0 holds 0 and offset 4096 holds 1. A
    // lost, repeated or swapped block therefore shows up in the comparison.
    for (std::size_t i = 0; i < ticket.size(); ++i)
        ticket[i] = static_cast<char>(i * 7 + i / 4096);

    PrinterLinkTable links(network);
    ASSERT_EQ(links.openTaskLink(slowPrinter), PrintTaskStatus::Ok);
    EXPECT_EQ(links.sendOnTaskLink(slowPrinter, ticket), PrintTaskStatus::Ok);
    links.closeTaskLinks();

    // A send can be Ok while bytes are still queued in the kernel, so the content is checked only
    // after the slow reader has seen the connection end.
    ASSERT_TRUE(printer.waitUntilAllClosed(std::chrono::seconds(60)));
    ASSERT_EQ(printer.connectionCount(), 1u);
    EXPECT_EQ(printer.connections()[0].bytes.size(), ticket.size());
    EXPECT_TRUE(printer.connections()[0].bytes == ticket);
}

TEST_F(TaskLinkNetworkTest, StatusBytesFromThePrinterDoNotCutTheTicketShortAtClose) {
    // Closing a socket with unread input resets the connection and drops
    // what is still queued for the printer.
    FakePrinter printer(statusPrinter, FakePrinter::SlowReading{});
    ASSERT_TRUE(printer.listening()) << printer.lastError();
    // The explicit length 4 is needed because the second byte is zero; without it the string would
    // end after one byte.
    printer.sendOnAccept(std::string("\x10\x00\x00\x0F", 4));
    const std::string ticket(1024 * 1024, 'T');

    PrinterLinkTable links(network);
    ASSERT_EQ(links.openTaskLink(statusPrinter), PrintTaskStatus::Ok);
    EXPECT_EQ(links.sendOnTaskLink(statusPrinter, ticket), PrintTaskStatus::Ok);
    links.closeTaskLinks();

    ASSERT_TRUE(printer.waitUntilAllClosed(std::chrono::seconds(60)));
    EXPECT_EQ(printer.totalBytes(), ticket.size());
}

TEST_F(TaskLinkNetworkTest, APrinterThatHangsUpRightAfterTheTicketHasItsEnd) {
    // The printer closes as soon as the last byte is in, while status bytes
    // it sent unasked still wait unread at the till: the till's close must
    // neither cut the ticket short nor wait on a connection that is gone.
    FakePrinter printer(hangingUpPrinter, FakePrinter::SlowReading{});
    ASSERT_TRUE(printer.listening()) << printer.lastError();
    printer.sendOnAccept(std::string("\x10\x00\x00\x0F", 4));
    std::string ticket(512 * 1024, '\0');
    for (std::size_t i = 0; i < ticket.size(); ++i)
        ticket[i] = static_cast<char>(i * 13 + i / 1024);
    // Must be set before the link is opened, and equals the ticket's 524,288 bytes so that the
    // hang-up falls exactly on its end.
    printer.closeAfterBytes(ticket.size());

    PrinterLinkTable links(network);
    // The second pass shows that the same table opens a new connection after a link whose printer
    // has gone, hence the two connections expected below.
    for (int document = 0; document < 2; ++document) {
        ASSERT_EQ(links.openTaskLink(hangingUpPrinter), PrintTaskStatus::Ok);
        EXPECT_EQ(links.sendOnTaskLink(hangingUpPrinter, ticket), PrintTaskStatus::Ok);
        links.closeTaskLinks();
    }

    ASSERT_TRUE(printer.waitUntilAllClosed(std::chrono::seconds(60)));
    const auto connections = printer.connections();
    ASSERT_EQ(connections.size(), 2u);
    for (const auto& connection : connections) {
        EXPECT_EQ(connection.bytes.size(), ticket.size());
        EXPECT_TRUE(connection.bytes == ticket);
    }
}

TEST_F(TaskLinkNetworkTest, AFailedConnectIsRetriedAfreshByTheNextDocument) {
    ASSERT_TRUE(FakePrinter::portFree(latePrinter));
    PrinterLinkTable links(network);
    EXPECT_EQ(links.openTaskLink(latePrinter), PrintTaskStatus::PrinterNoAnswer);

    FakePrinter printer(latePrinter);
    ASSERT_TRUE(printer.listening()) << printer.lastError();
    // Same table as the failed attempt: a remembered failure for this address would make this open
    // fail too.
    ASSERT_EQ(links.openTaskLink(latePrinter), PrintTaskStatus::Ok);
    EXPECT_EQ(links.sendOnTaskLink(latePrinter, std::string_view("AB")), PrintTaskStatus::Ok);
    links.closeTaskLinks();

    ASSERT_TRUE(printer.waitUntilAllClosed());
    ASSERT_EQ(printer.connectionCount(), 1u);
    EXPECT_EQ(printer.connections()[0].bytes, "AB");
}

TEST_F(TaskLinkNetworkTest, APrinterThatTakesNothingMoreIsASendFailure) {
    // A listener that never accepts: the kernel completes the connection and
    // fills the small receive window, then nobody reads.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    const int one = 1, small = 4096;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Set before listen so that the connection inherits the small buffer.
    setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(9100);
    inet_pton(AF_INET, stuckPrinter, &address.sin_addr);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);

    PrinterLinkTable links(network, NetTimeouts{std::chrono::seconds(3), std::chrono::milliseconds(300)});
    ASSERT_EQ(links.openTaskLink(stuckPrinter), PrintTaskStatus::Ok);
    // Has to be far larger than the socket buffers at both ends. A small ticket would fit into
    // them and be reported Ok although nobody reads.
    const std::string ticket(32 * 1024 * 1024, 'x');
    EXPECT_EQ(links.sendOnTaskLink(stuckPrinter, ticket), PrintTaskStatus::SendFailed);
    links.closeTaskLinks();
    // The listener stays open until the send has failed; closing it earlier would reset the
    // connection and test a different failure.
    close(listener);
}

} // namespace
} // namespace kovra
