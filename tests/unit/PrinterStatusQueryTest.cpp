// Asking a network printer for its status and for the end of its printing,
// over a scripted socket.
#include "till/network-printers/PrinterStatusQuery.h"

#include "tests/fixtures/Hex.h"
#include "tests/fixtures/PrinterConditionPrinter.h"
#include "tests/fixtures/ScriptedTcpNetwork.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using namespace std::string_literals;
using Behaviour = test::ScriptedTcpNetwork::Behaviour;
using Reasons = std::vector<std::string>;
using test::hex;

constexpr char printerAddress[] = "192.168.1.60";
constexpr std::chrono::milliseconds statusTimeout{1000};
// The same four bytes appear in the scripted replies below and at the end of the request checked
// in the last test.
const std::array<std::uint8_t, 4> processId{0x01, 0x02, 0x03, 0x04};

// Builds the condition of a printer that did answer; a default PrinterCondition stands for no
// answer throughout these tests.
PrinterCondition answer(bool online, Reasons reasons) {
    return PrinterCondition{true, online, std::move(reasons)};
}

// Gives each test a scripted network and one link to the printer address. Tests that probe use the
// network directly and leave the link alone.
class PrinterStatusQueryTest : public ::testing::Test {
protected:
    // Scripts the address before connecting, then hands the link a new socket. A table that calls
    // this for each row reuses the link but adds a socket to the network's record each time. The
    // connect is checked with EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    NetPrinterLink& connectedLink(Behaviour behaviour) {
        network.script(printerAddress, behaviour);
        link.adoptSocket(network.openSocket());
        EXPECT_EQ(link.connect(std::chrono::milliseconds(100)), TcpConnectResult::Connected);
        return link;
    }

    // Declared before the link so that it is destroyed after it; the link may still hold a socket
    // that this network opened.
    test::ScriptedTcpNetwork network;
    NetPrinterLink link{printerAddress};
};

TEST_F(PrinterStatusQueryTest, ReadsTheThreeAnswersWhateverComesAroundThem) {
    const struct {
        std::vector<std::string> pieces;
        PrinterCondition expected;
        const char* why;
    } cases[] = {
        {{"\x12\x12\x12"}, answer(true, {}), "all three at once"},
        {{"\x1A", "\x16", "\x12"}, answer(false, {"cover-open"}), "one answer a read"},
        {{"\x18\x0C\x00\x0F\x1A\x12\x12"s},
         answer(false, {"offline-report"}),
         "an automatic status block first is passed over whole"},
        {{"\x1A\x18\x0C", "\x00\x0F\x12\x12"s},
         answer(false, {"offline-report"}),
         "an automatic status block between the answers, split over reads"},
        {{"\x37\x22\x12\x12\x12\x12\x00"s, "\x12\x12\x72"},
         answer(true, {"media-empty"}),
         "a late process ID answer whose ID looks like status bytes"},
        {{"_Kovra\0"s + "\x12\x12\x1E"}, answer(true, {"media-low"}), "a late GS I answer"},
        {{"\x00\xFF\x41\x13"s, "\x1A\x52\x12"}, answer(false, {"other"}), "stray bytes that are no status"},
        {{"\x12\x12"}, PrinterCondition{}, "two answers only: no answer"},
        {{}, PrinterCondition{}, "silence: no answer"},
        {{"\x13\x92\x02"}, PrinterCondition{}, "three bytes that are no status: no answer"},
    };
    for (const auto& c : cases) {
        NetPrinterLink& printer = connectedLink(Behaviour{.replyPieces = c.pieces});
        EXPECT_EQ(askStatus(printer, statusTimeout), c.expected) << c.why;
    }
}

TEST_F(PrinterStatusQueryTest, AsksForTheThreeStatusesInOneSend) {
    askStatus(connectedLink(Behaviour{.replyPieces = {"\x12\x12\x12"}}), statusTimeout);
    ASSERT_EQ(network.sockets().size(), 1u);
    // DLE EOT 1, 2 and 4, in the order in which the answers are read back as printer, offline
    // cause and paper.
    EXPECT_EQ(hex(network.sockets()[0].bytes), "10 04 01 10 04 02 10 04 04");
    EXPECT_EQ(network.sockets()[0].sendCalls, 1u);
}

TEST_F(PrinterStatusQueryTest, InputFromBeforeTheQuestionIsNotItsAnswer) {
    // The volunteered bytes are a complete, valid answer meaning offline with the cover open.
    // Input already waiting therefore has to be dropped before the question goes out, or it would
    // be taken for the reply.
    const Behaviour behaviour{.replyPieces = {"\x12\x12\x12"}, .volunteered = "\x1A\x16\x12"};
    EXPECT_EQ(askStatus(connectedLink(behaviour), statusTimeout), answer(true, {}));
}

TEST_F(PrinterStatusQueryTest, APrinterThatHangsUpMidAnswerHasNotAnswered) {
    // These two bytes would already mean offline with the cover open, but without the paper byte
    // nothing of them is reported.
    const Behaviour behaviour{.replyPieces = {"\x1A\x16"}, .closesAfterReplies = true};
    EXPECT_EQ(askStatus(connectedLink(behaviour), statusTimeout), PrinterCondition{});
}

TEST_F(PrinterStatusQueryTest, ALinkThatCannotSendOrIsNotConnectedAsksNothing) {
    EXPECT_EQ(askStatus(link, statusTimeout), PrinterCondition{});
    // The fixture's link was never given a socket, and asking must not open one.
    EXPECT_TRUE(network.sockets().empty());

    // The replies are scripted all the same, so an answered result would show that the query went
    // on reading after its send had failed.
    const Behaviour stalled{.acceptsBytes = false, .replyPieces = {"\x12\x12\x12"}};
    EXPECT_EQ(askStatus(connectedLink(stalled), statusTimeout), PrinterCondition{});
}

TEST_F(PrinterStatusQueryTest, ProbingConnectsAsksAndClosesInOrder) {
    network.script(printerAddress, Behaviour{.replyPieces = {"\x12\x12\x1E"}});
    // Probing opens and closes a socket of its own, so the fixture's link plays no part here.
    EXPECT_EQ(probePrinter(network, printerAddress, NetTimeouts{}, statusTimeout),
              answer(true, {"media-low"}));
    ASSERT_EQ(network.sockets().size(), 1u);
    EXPECT_TRUE(network.sockets()[0].finished);
    EXPECT_TRUE(network.sockets()[0].closed);
}

TEST_F(PrinterStatusQueryTest, APrinterThatCannotBeReachedIsOfflineWithoutAnswer) {
    // Nobody answered, yet the printer is reported offline with a reason instead of being left as
    // an empty condition.
    const PrinterCondition unreachable{false, false, {"offline-report"}};
    network.script(printerAddress, Behaviour{.connect = TcpConnectResult::NoAnswer});
    EXPECT_EQ(probePrinter(network, printerAddress, NetTimeouts{}, statusTimeout), unreachable);
    // A name in place of an address and, below, a network with no sockets to give end in the same
    // condition as a failed connect.
    EXPECT_EQ(probePrinter(network, "kitchen", NetTimeouts{}, statusTimeout), unreachable);
    network.socketsAvailable = false;
    EXPECT_EQ(probePrinter(network, printerAddress, NetTimeouts{}, statusTimeout), unreachable);
    // None of the failed attempts may leave a socket open.
    EXPECT_EQ(network.openSocketCount(), 0u);
}

TEST_F(PrinterStatusQueryTest, WaitsForTheAnswerToItsOwnProcessId) {
    // Only the reply carrying the caller's own ID proves that the data before the request was
    // printed. Another ID, an answer without its NUL, silence and a hang-up all count as not
    // printed.
    const struct {
        std::vector<std::string> pieces;
        bool closes;
        bool printed;
        const char* why;
    } cases[] = {
        {{"\x37\x22\x01\x02\x03\x04\x00"s}, false, true, "the answer at once"},
        {{"\x37", "\x22\x01\x02", "\x03\x04\x00"s}, false, true, "the answer split over reads"},
        {{"\x12\x12\x18\x0C\x00\x0F\x37\x22\x01\x02\x03\x04\x00"s},
         false,
         true,
         "status answers and an automatic status first"},
        {{"\x37\x22\x09\x09\x09\x09\x00"s}, false, false, "the answer to another ID"},
        {{"\x37\x22\x01\x02\x03\x04"}, false, false, "an answer that never ends"},
        {{}, false, false, "silence"},
        {{}, true, false, "the printer hung up"},
    };
    for (const auto& c : cases) {
        NetPrinterLink& printer =
            connectedLink(Behaviour{.replyPieces = c.pieces, .closesAfterReplies = c.closes});
        EXPECT_EQ(awaitProcessId(printer, processId, statusTimeout), c.printed) << c.why;
    }
    // GS ( H with the length 06 00, low byte first, which covers the two bytes 30 30 and the four
    // of the ID. The last socket belongs to the printer that hung up, and it was sent the request
    // too.
    EXPECT_EQ(hex(network.sockets().back().bytes), "1D 28 48 06 00 30 30 01 02 03 04");
}

} // namespace
} // namespace kovra
