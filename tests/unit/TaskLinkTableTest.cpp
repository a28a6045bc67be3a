// The task links of print task documents with a scripted network.
#include "till/network-printers/PrinterLinkTable.h"

#include "tests/fixtures/ScriptedTcpNetwork.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

// links is built on network, so network has to be declared first: it is then constructed before
// the table and destroyed after it.
class TaskLinkTableTest : public ::testing::Test {
protected:
    test::ScriptedTcpNetwork network;
    PrinterLinkTable links{network};
};

TEST_F(TaskLinkTableTest, OneConnectionPerAddressForTheWholeDocument) {
    EXPECT_EQ(links.openTaskLink("10.0.0.9"), PrintTaskStatus::Ok);
    EXPECT_EQ(links.sendOnTaskLink("10.0.0.9", std::string_view("AB")), PrintTaskStatus::Ok);
    // Opening an address that already has a link answers Ok without connecting again, which is why
    // only one attempt is recorded below.
    EXPECT_EQ(links.openTaskLink("10.0.0.9"), PrintTaskStatus::Ok);
    EXPECT_EQ(links.sendOnTaskLink("10.0.0.9", std::string_view("CD")), PrintTaskStatus::Ok);
    EXPECT_EQ(network.connectAttempts(), std::vector<std::string>{"10.0.0.9"});

    links.closeTaskLinks();
    // This is a copy, so it has to be taken after closeTaskLinks() to show the socket finished and
    // closed.
    const auto sockets = network.sockets();
    ASSERT_EQ(sockets.size(), 1u);
    EXPECT_EQ(sockets[0].bytes, "ABCD");
    EXPECT_TRUE(sockets[0].finished);
    EXPECT_TRUE(sockets[0].closed);
    EXPECT_EQ(links.openLinkCount(), 0u);
}

TEST_F(TaskLinkTableTest, AFailedConnectLeavesNothingAndTheNextDocumentConnectsAfresh) {
    struct Failure {
        const char* why;
        // A plain function pointer is enough because the lambdas capture nothing; each one gets
        // the row's own network as its argument.
        void (*arrange)(test::ScriptedTcpNetwork&);
    };
    const Failure failures[] = {
        {"no answer",
         [](test::ScriptedTcpNetwork& n) { n.otherAddresses.connect = TcpConnectResult::NoAnswer; }},
        {"socket error",
         [](test::ScriptedTcpNetwork& n) { n.otherAddresses.connect = TcpConnectResult::SocketError; }},
        {"not non-blocking", [](test::ScriptedTcpNetwork& n) { n.nonBlockingWorks = false; }},
        {"no socket", [](test::ScriptedTcpNetwork& n) { n.socketsAvailable = false; }},
    };
    for (const Failure& failure : failures) {
        // These two hide the fixture's members of the same name, so each row starts with a fresh
        // network and an empty table.
        test::ScriptedTcpNetwork network;
        PrinterLinkTable links{network};
        failure.arrange(network);
        // All four causes give the same status. The caller cannot tell a silent printer from a
        // local socket problem.
        EXPECT_EQ(links.openTaskLink("10.0.0.9"), PrintTaskStatus::PrinterNoAnswer) << failure.why;
        EXPECT_EQ(links.openLinkCount(), 0u) << failure.why;
        EXPECT_EQ(network.openSocketCount(), 0u) << failure.why;
        EXPECT_EQ(links.sendOnTaskLink("10.0.0.9", std::string_view("AB")), PrintTaskStatus::Ok)
            << failure.why << ": without a link nothing is sent";

        // All three settings are put back, whichever of them the row had changed, so that the
        // second open can succeed.
        network.otherAddresses = {};
        network.nonBlockingWorks = true;
        network.socketsAvailable = true;
        // The count is taken relative to this point, because whether a failed attempt has left a
        // recorded socket depends on how far it got.
        const std::size_t socketsBefore = network.sockets().size();
        EXPECT_EQ(links.openTaskLink("10.0.0.9"), PrintTaskStatus::Ok) << failure.why;
        const auto sockets = network.sockets();
        ASSERT_EQ(sockets.size(), socketsBefore + 1)
            << failure.why << ": a new connection, not the failed one";
        EXPECT_EQ(sockets.back().connectedTo, "10.0.0.9") << failure.why;
    }
}

TEST_F(TaskLinkTableTest, APrinterThatDoesNotTakeTheBytesIsASendFailure) {
    // The address accepts the connection but, because of the false, not the bytes. Opening
    // therefore succeeds and the failure first shows when sending.
    network.script("10.0.0.9", {TcpConnectResult::Connected, false});
    ASSERT_EQ(links.openTaskLink("10.0.0.9"), PrintTaskStatus::Ok);
    const std::vector<std::uint8_t> bytes(100, 0x41);
    EXPECT_EQ(links.sendOnTaskLink("10.0.0.9", bytes), PrintTaskStatus::SendFailed);
}

} // namespace
} // namespace kovra
