// A connection's bytes while the printer cannot print: held, not printed,
// with the process-ID answers waiting for them; printed in order once it can.
#include "till/virtual-printer/TicketInProgress.h"

#include "tests/fixtures/Hex.h"

#include <gtest/gtest.h>

namespace kovra::vprinter {
namespace {

using namespace std::string_literals;
using test::hex;

// The span only points into the string, so the string has to live as long as the span is used. A
// temporary passed inside a receive() call is fine, as it lasts until the end of that statement.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string printedOf(const TicketInProgress& ticket) {
    return {ticket.printed().begin(), ticket.printed().end()};
}

// Builds GS ( H with a length field of 06 00: the six bytes are "00" and the ID, so an ID must
// have exactly four characters. The s suffix keeps the zero byte in the string. "00" has to be a
// literal of its own, or its digits would be read as part of the hex escape before it.
std::string processId(const std::string& id) {
    return "\x1D(H\x06\x00"s + "00" + id;
}

const PrinterState ready{};
const PrinterState paperOut{Paper::out, false, true};
const PrinterState coverOpen{Paper::ok, true, true};

TEST(TicketInProgressTest, WhileTheBytesPrintTheProcessIdIsAnsweredAtOnce) {
    TicketInProgress ticket;
    const std::string sent = "\x1B@kitchen\n"s + processId("A001") + "\x10\x04\x01"s;
    // The answer is 37 22, the ID and a NUL, followed by 12 for the status request DLE EOT 1. The
    // requests are answered but also stay in the printed bytes.
    EXPECT_EQ(hex(ticket.receive(bytesOf(sent), ready)), hex("\x37\x22"s + "A001" + '\0' + "\x12"));
    EXPECT_EQ(hex(printedOf(ticket)), hex(sent));
    EXPECT_FALSE(ticket.holding());
}

TEST(TicketInProgressTest, HeldBytesPrintAndTheirProcessIdsGoOnceThePrinterCanPrint) {
    TicketInProgress ticket;
    const std::string before = "\x1B@first part\n"s;
    EXPECT_EQ(ticket.receive(bytesOf(before), ready), "");
    // Paper runs out: status is still answered at once, the process IDs wait.
    const std::string held = "second part\n"s + processId("0001") + "\x10\x04\x04"s + processId("0002");
    EXPECT_EQ(hex(ticket.receive(bytesOf(held), paperOut)), "7E");
    EXPECT_TRUE(ticket.holding());
    // size() counts held bytes too, while printed() still ends where the paper ran out.
    EXPECT_EQ(ticket.size(), before.size() + held.size());
    EXPECT_EQ(hex(printedOf(ticket)), hex(before));
    // Still no paper; another cause comes on top.
    const std::string more = "third\n"s;
    EXPECT_EQ(ticket.receive(bytesOf(more), coverOpen), "");
    // release() moves the held bytes behind the printed ones and returns the waiting answers in
    // the order of their requests. Neither the status request between them nor the change of cause
    // disturbs that order.
    EXPECT_EQ(hex(ticket.release()), hex("\x37\x22"s + "0001" + '\0' + "\x37\x22"s + "0002" + '\0'));
    EXPECT_EQ(hex(printedOf(ticket)), hex(before + held + more));
    EXPECT_EQ(ticket.release(), "") << "each answer goes once";
}

TEST(TicketInProgressTest, BytesArrivingWhenThePrinterCanPrintAgainFollowTheHeldOnes) {
    TicketInProgress ticket;
    const std::string held = "held\n"s + processId("0001");
    EXPECT_EQ(ticket.receive(bytesOf(held), paperOut), "");
    const std::string next = "next\n"s + processId("0002");
    // No release() is needed here: receive() with a printer that can print first lets the held
    // bytes go, then takes the new ones. The older answer therefore comes first.
    EXPECT_EQ(hex(ticket.receive(bytesOf(next), ready)),
              hex("\x37\x22"s + "0001" + '\0' + "\x37\x22"s + "0002" + '\0'));
    EXPECT_EQ(hex(printedOf(ticket)), hex(held + next));
}

TEST(TicketInProgressTest, APowerCycleLosesTheHeldBytesAndTheirAnswers) {
    TicketInProgress ticket;
    const std::string printed = "on paper\n"s;
    ticket.receive(bytesOf(printed), ready);
    ticket.receive(bytesOf("lost\n"s + processId("0001")), paperOut);
    // Only what was held is lost, together with its waiting answer; bytes already printed stay in
    // the ticket.
    ticket.dropHeld();
    EXPECT_FALSE(ticket.holding());
    EXPECT_EQ(ticket.release(), "");
    EXPECT_EQ(hex(printedOf(ticket)), hex(printed));
}

TEST(TicketInProgressTest, AutomaticStatusIsOnFromGsANotZeroUntilGsAZero) {
    TicketInProgress ticket;
    // GS a takes effect at once even with no paper, and its answer is the current four-byte
    // status. Switching it off below answers nothing.
    EXPECT_EQ(hex(ticket.receive(bytesOf("\x1D\x61\x0F"s), paperOut)), "18 00 0F 00");
    EXPECT_TRUE(ticket.sendsAutomaticStatus());
    EXPECT_EQ(ticket.receive(bytesOf("\x1D\x61\x00"s), paperOut), "");
    EXPECT_FALSE(ticket.sendsAutomaticStatus());
}

} // namespace
} // namespace kovra::vprinter
