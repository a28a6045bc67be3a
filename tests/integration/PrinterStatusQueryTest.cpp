// Status and process ID questions over real sockets, to fake printers on
// loopback addresses of their own that answer them by a table.
#include "till/network-printers/PrinterStatusQuery.h"
#include "platform/network/PosixTcpNetwork.h"
#include "till/printer/EscPosCommands.h"

#include "tests/fixtures/FakePrinter.h"
#include "tests/fixtures/Hex.h"
#include "tests/fixtures/PrinterConditionPrinter.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using namespace std::string_literals;
using test::FakePrinter;
using Answers = std::vector<FakePrinter::Answer>;

constexpr char answeringPrinter[] = "127.0.0.141";
constexpr char silentPrinter[] = "127.0.0.142";
constexpr char latePrinter[] = "127.0.0.143";
constexpr char absentPrinter[] = "127.0.0.144"; // nothing ever listens here
// Upper limit for results that should come much sooner. Tests in which no answer is due pass
// shorter times of their own.
constexpr std::chrono::milliseconds patient{5000};

const std::string askPrinter = EscPosCommands::realTimeStatusRequest(1);
const std::string askOfflineCause = EscPosCommands::realTimeStatusRequest(2);
const std::string askPaper = EscPosCommands::realTimeStatusRequest(4);

// Builds the table of one-byte answers to the three questions. The braces make strings of exactly
// one character, whatever its value.
Answers statusAnswers(char printer, char offlineCause, char paper) {
    return {{askPrinter, {printer}}, {askOfflineCause, {offlineCause}}, {askPaper, {paper}}};
}

// A view without a copy: the string must outlive its use. The length comes from size(), so zero
// bytes inside are kept.
std::span<const std::uint8_t> bytesOf(const std::string& bytes) {
    return std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Runs the questions over real sockets in two ways: probePrinter makes and closes a connection
// itself, while the other tests hold a link from connectedLink and ask on it before or after a
// ticket.
class PrinterStatusQueryTest : public ::testing::Test {
protected:
    NetPrinterLink connectedLink(const std::string& address) {
        NetPrinterLink link(address);
        link.adoptSocket(network.openSocket());
        // Set before connecting, so that the attempt can be bounded by the timeout. These checks
        // are EXPECT because ASSERT cannot be used in a function that returns a value; a failure
        // is recorded and the test goes on.
        EXPECT_TRUE(link.makeNonBlocking());
        EXPECT_EQ(link.connect(NetTimeouts{}.connect), TcpConnectResult::Connected);
        return link;
    }

    PosixTcpNetwork network;
};

TEST_F(PrinterStatusQueryTest, AProbeReadsWhatThePrinterAnswers) {
    FakePrinter printer(answeringPrinter);
    ASSERT_TRUE(printer.listening()) << printer.lastError();
    // Measured against the ready byte 0x12, the first answer 0x1A adds 0x08 for offline. The
    // second adds 0x04 for the open cover (0x16) or 0x20 for missing paper (0x32); the third adds
    // 0x0C for low paper (0x1E) or 0x60 for none (0x72). With one answer missing the result is the
    // empty condition, not a partial one.
    const struct {
        Answers answers;
        PrinterCondition expected;
        const char* why;
    } cases[] = {
        {statusAnswers(0x12, 0x12, 0x12), {true, true, {}}, "ready"},
        {statusAnswers(0x1A, 0x16, 0x12), {true, false, {"cover-open"}}, "cover open"},
        {statusAnswers(0x1A, 0x32, 0x72), {true, false, {"media-empty"}}, "out of paper"},
        {statusAnswers(0x12, 0x12, 0x1E), {true, true, {"media-low"}}, "paper low"},
        {{{askPrinter, "\x1A"}, {askPaper, "\x12"}}, {}, "the offline cause left unanswered"},
    };
    std::size_t connections = 0;
    for (const auto& c : cases) {
        printer.answerRequests(c.answers);
        EXPECT_EQ(probePrinter(network, answeringPrinter, NetTimeouts{}, std::chrono::milliseconds(500)),
                  c.expected)
            << c.why;
        // Waits for this case's own connection first; otherwise the closed connections of earlier
        // cases could satisfy the next check and back() would be the wrong one.
        ASSERT_TRUE(printer.waitForConnections(++connections));
        ASSERT_TRUE(printer.waitUntilAllClosed()) << c.why;
        // All three questions go out even in the case where the second stays unanswered.
        EXPECT_EQ(test::hex(printer.connections().back().bytes), "10 04 01 10 04 02 10 04 04") << c.why;
        EXPECT_FALSE(printer.connections().back().resetByPeer) << c.why;
    }
}

TEST_F(PrinterStatusQueryTest, APrinterThatCannotBeReachedIsOffline) {
    // Something listening there would turn the expected refusal into a connection.
    ASSERT_TRUE(FakePrinter::portFree(absentPrinter));
    EXPECT_EQ(probePrinter(network, absentPrinter, NetTimeouts{}, patient),
              (PrinterCondition{false, false, {"offline-report"}}));
}

TEST_F(PrinterStatusQueryTest, ASilentPrinterHasNotAnsweredAndIsClosedInOrder) {
    FakePrinter printer(silentPrinter);
    ASSERT_TRUE(printer.listening()) << printer.lastError();
    // A printer that accepts the connection but stays silent gives the empty condition, unlike the
    // unreachable one, which is reported offline.
    EXPECT_EQ(probePrinter(network, silentPrinter, NetTimeouts{}, std::chrono::milliseconds(100)),
              PrinterCondition{});
    ASSERT_TRUE(printer.waitUntilAllClosed());
    EXPECT_TRUE(printer.connections()[0].closedByPeer);
    EXPECT_FALSE(printer.connections()[0].resetByPeer);
}

// The answer comes after the question was given up and lies unread when the
// ticket goes out: closing must not reset the connection over it.
TEST_F(PrinterStatusQueryTest, AnAnswerThatComesLateDoesNotCostTheTicket) {
    FakePrinter printer(latePrinter);
    ASSERT_TRUE(printer.listening()) << printer.lastError();
    printer.answerRequests(statusAnswers(0x12, 0x12, 0x12), std::chrono::milliseconds(300));
    NetPrinterLink link = connectedLink(latePrinter);
    EXPECT_EQ(askStatus(link, std::chrono::milliseconds(20)), PrinterCondition{});
    // With a wait of 20 ms against a delay of 300 ms the question is given up first. Waiting for
    // the three answers then makes sure they were sent before the ticket. TCP resets a connection
    // closed with unread input, and a reset can discard data still on its way.
    ASSERT_TRUE(printer.waitForAnswers(3));

    // 9 + 100000 + 3 = 100012 bytes, large enough that a reset on closing could cut the ticket
    // short.
    const std::string ticket = "TABLE 7\r\n" + std::string(100000, 'x') + "\x1D\x56\x01"s;
    ASSERT_TRUE(link.send(bytesOf(ticket), NetTimeouts{}.sendStall));
    link.close(NetTimeouts{}.sendStall);
    ASSERT_TRUE(printer.waitUntilAllClosed());
    const FakePrinter::Connection connection = printer.connections().at(0);
    EXPECT_EQ(connection.bytes, askPrinter + askOfflineCause + askPaper + ticket);
    EXPECT_FALSE(connection.resetByPeer);
}

TEST_F(PrinterStatusQueryTest, TheProcessIdAnswerTellsThatTheTicketIsPrinted) {
    const std::array<std::uint8_t, 4> id{0x30, 0x31, 0x32, 0x33};
    const std::string ticket = "TABLE 7\r\n\x1D\x56\x01"s;
    FakePrinter printer(answeringPrinter);
    ASSERT_TRUE(printer.listening()) << printer.lastError();
    // The literal is split because "0123" would otherwise be read as more digits of \x22. The
    // suffix keeps the closing zero byte, so the answer is 2 + 4 + 1 = 7 bytes long.
    printer.answerRequests({{EscPosCommands::processIdRequest(id), "\x37\x22"
                                                                   "0123\0"s}});

    NetPrinterLink link = connectedLink(answeringPrinter);
    ASSERT_TRUE(link.send(bytesOf(ticket), NetTimeouts{}.sendStall));
    EXPECT_TRUE(awaitProcessId(link, id, patient));
    // This ID is not in the table, so no answer comes, and the earlier answer for "0123" must not
    // be accepted for it.
    EXPECT_FALSE(awaitProcessId(link, {0x39, 0x39, 0x39, 0x39}, std::chrono::milliseconds(100)));
    link.close(NetTimeouts{}.sendStall);
    ASSERT_TRUE(printer.waitUntilAllClosed());
    // The ticket comes first, then one request per ID. In each, 06 00 is the length with the low
    // byte first: two bytes 30 and the four of the ID.
    EXPECT_EQ(test::hex(printer.connections().at(0).bytes),
              test::hex(ticket) + " 1D 28 48 06 00 30 30 30 31 32 33 1D 28 48 06 00 30 30 39 39 39 39");
}

} // namespace
} // namespace kovra
