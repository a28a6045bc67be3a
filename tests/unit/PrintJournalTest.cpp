#include "till/print-tasks/PrintJournal.h"

#include "platform/storage/SqliteDatabase.h"
#include "platform/storage/SqliteLogKeeper.h"
#include "tests/fixtures/TestPaths.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kovra {
namespace {

using namespace std::chrono_literals;

// One text fills both text fields of a task, while a kitchen item gets two different ones. In the
// batch test it is therefore the kitchen item that would reveal the two fields being swapped.
NewTicket taskFor(const std::string& printer, const std::string& body = "{\"text\":\"1 soup\"}") {
    return {TicketKind::Task, printer, body, body};
}

NewTicket kitchenItemFor(const std::string& printer) {
    return {TicketKind::Kitchen, printer, "{\"dish\":\"noodles\"}", "noodles"};
}

// The span makes the one ticket a batch of one, so front() is its id. This relies on add returning
// an id for each ticket, since front() of an empty vector is undefined.
std::int64_t addOne(PrintJournal& journal, const NewTicket& ticket) {
    return journal.add(std::span(&ticket, 1)).front();
}

// Keeps the order of the tickets, so comparing the ids checks the journal's sorting as well as its
// selection.
std::vector<std::int64_t> idsOf(const std::vector<JournalTicket>& tickets) {
    std::vector<std::int64_t> ids;
    for (const JournalTicket& ticket : tickets)
        ids.push_back(ticket.id);
    return ids;
}

class PrintJournalTest : public ::testing::Test {
protected:
    // Names the same file on each call, so journals made from it within one test share their
    // tickets. Fields not set here keep their defaults.
    PrintJournal::Settings settings() const {
        PrintJournal::Settings settings;
        settings.path = directory.file("print-journal.db");
        return settings;
    }

    // A missing ticket is recorded as a failure and Waiting is returned, because ASSERT cannot be
    // used in a function that returns a value. A caller that expects Waiting still fails through
    // that record.
    TicketState stateOf(PrintJournal& journal, std::int64_t id) {
        const std::optional<JournalTicket> ticket = journal.ticket(id);
        EXPECT_TRUE(ticket.has_value()) << "ticket " << id << " is gone";
        return ticket ? ticket->state : TicketState::Waiting;
    }

    // gtest builds a new fixture for each test, so no test sees the tickets of another.
    test::TemporaryDirectory directory;
};

// ----------------------------------------------------------------------------
// The state machine

enum class Start { Waiting, Sending, Unconfirmed, Printed, Sent, Held, Discarded };

// Brings a fresh ticket of printer "P" into `start` by the journal's own calls.
std::int64_t ticketIn(PrintJournal& journal, Start start) {
    const std::int64_t id = addOne(journal, taskFor("P"));
    if (start == Start::Waiting)
        return id;
    if (start == Start::Discarded) {
        journal.discard(std::span(&id, 1));
        return id;
    }
    // The remaining states are all reached through sending, so each begins with a claim, and
    // Start::Sending is complete here. Discarded branched off earlier because discard leaves a
    // ticket alone while it is being sent.
    journal.claim(id);
    if (start == Start::Printed)
        journal.finish(id, TicketState::Printed);
    if (start == Start::Sent)
        journal.finish(id, TicketState::Sent);
    if (start == Start::Unconfirmed || start == Start::Held)
        journal.noteUnconfirmed(id, "paper end");
    // This call works on the whole printer: it also holds tickets of "P" that earlier calls left
    // unconfirmed. Asking for Unconfirmed and then Held on one journal thus leaves two held
    // tickets.
    if (start == Start::Held)
        journal.holdUnconfirmed("P");
    return id;
}

// One row of the table: a ticket is brought into start, act is applied, and the state and reprint
// mark are compared. The action text serves failure messages.
struct TransitionCase {
    Start start;
    const char* action;
    // Gets the ticket's id, which the printer-wide actions ignore in favour of a printer name.
    std::function<void(PrintJournal&, std::int64_t)> act;
    TicketState expected;
    // True where some of the ticket may already be on paper: given back after bytes went, or
    // reprinted from held, printed, sent or unconfirmed. An action that does not apply leaves the
    // mark false.
    bool expectedReprint;
};

const auto claim = [](PrintJournal& journal, std::int64_t id) { journal.claim(id); };
const auto finishPrinted = [](PrintJournal& journal, std::int64_t id) {
    journal.finish(id, TicketState::Printed);
};
const auto finishSent = [](PrintJournal& journal, std::int64_t id) { journal.finish(id, TicketState::Sent); };
const auto giveBackUnsent = [](PrintJournal& journal, std::int64_t id) {
    journal.giveBack(id, "refused", false);
};
const auto giveBackBegun = [](PrintJournal& journal, std::int64_t id) {
    journal.giveBack(id, "cut off", true);
};
const auto noteUnconfirmed = [](PrintJournal& journal, std::int64_t id) {
    journal.noteUnconfirmed(id, "cover open");
};
const auto confirm = [](PrintJournal& journal, std::int64_t) { journal.confirmUnconfirmed("P"); };
const auto confirmOtherPrinter = [](PrintJournal& journal, std::int64_t) { journal.confirmUnconfirmed("Q"); };
const auto hold = [](PrintJournal& journal, std::int64_t) { journal.holdUnconfirmed("P"); };
const auto confirmPrinted = [](PrintJournal& journal, std::int64_t id) {
    journal.confirmPrinted(std::span(&id, 1));
};
const auto holdTicket = [](PrintJournal& journal, std::int64_t id) {
    journal.holdUnconfirmedTickets(std::span(&id, 1), "the job was cancelled");
};
const auto reprint = [](PrintJournal& journal, std::int64_t id) { journal.reprint(std::span(&id, 1)); };
const auto discard = [](PrintJournal& journal, std::int64_t id) { journal.discard(std::span(&id, 1)); };

using S = TicketState;
const TransitionCase transitions[] = {
    {Start::Waiting, "claim", claim, S::Sending, false},
    {Start::Sending, "claim", claim, S::Sending, false},
    {Start::Printed, "claim", claim, S::Printed, false},
    {Start::Held, "claim", claim, S::Held, false},
    {Start::Discarded, "claim", claim, S::Discarded, false},

    {Start::Sending, "finish printed", finishPrinted, S::Printed, false},
    {Start::Sending, "finish sent", finishSent, S::Sent, false},
    {Start::Unconfirmed, "finish printed", finishPrinted, S::Printed, false},
    {Start::Waiting, "finish printed", finishPrinted, S::Waiting, false},
    {Start::Held, "finish printed", finishPrinted, S::Held, false},
    {Start::Discarded, "finish sent", finishSent, S::Discarded, false},
    {Start::Sent, "finish printed", finishPrinted, S::Sent, false},

    {Start::Sending, "giveBack before any byte went", giveBackUnsent, S::Waiting, false},
    {Start::Sending, "giveBack after bytes went", giveBackBegun, S::Waiting, true},
    {Start::Waiting, "giveBack after bytes went", giveBackBegun, S::Waiting, false},
    {Start::Printed, "giveBack after bytes went", giveBackBegun, S::Printed, false},
    {Start::Held, "giveBack", giveBackUnsent, S::Held, false},

    {Start::Sending, "noteUnconfirmed", noteUnconfirmed, S::Sending, false},
    {Start::Waiting, "noteUnconfirmed", noteUnconfirmed, S::Waiting, false},
    {Start::Unconfirmed, "confirmUnconfirmed", confirm, S::Printed, false},
    {Start::Unconfirmed, "confirmUnconfirmed of another printer", confirmOtherPrinter, S::Sending, false},
    {Start::Sending, "confirmUnconfirmed of a ticket the printer did not hold back", confirm, S::Sending,
     false},
    {Start::Unconfirmed, "holdUnconfirmed", hold, S::Held, false},
    {Start::Sending, "holdUnconfirmed of a ticket the printer did not hold back", hold, S::Sending, false},

    // The confirmation of a ticket handed over, or the news that it cannot come.
    {Start::Sending, "confirmPrinted", confirmPrinted, S::Printed, false},
    {Start::Sent, "confirmPrinted", confirmPrinted, S::Printed, false},
    {Start::Waiting, "confirmPrinted of a ticket the cashier printed again", confirmPrinted, S::Waiting,
     false},
    {Start::Held, "confirmPrinted", confirmPrinted, S::Held, false},
    {Start::Discarded, "confirmPrinted", confirmPrinted, S::Discarded, false},
    {Start::Sending, "holdUnconfirmedTickets", holdTicket, S::Held, false},
    {Start::Sent, "holdUnconfirmedTickets", holdTicket, S::Held, false},
    {Start::Waiting, "holdUnconfirmedTickets", holdTicket, S::Waiting, false},
    {Start::Printed, "holdUnconfirmedTickets", holdTicket, S::Printed, false},
    {Start::Discarded, "holdUnconfirmedTickets", holdTicket, S::Discarded, false},

    {Start::Held, "reprint", reprint, S::Waiting, true},
    {Start::Printed, "reprint", reprint, S::Waiting, true},
    {Start::Sent, "reprint", reprint, S::Waiting, true},
    {Start::Unconfirmed, "reprint", reprint, S::Waiting, true},
    {Start::Waiting, "reprint", reprint, S::Waiting, false},
    {Start::Sending, "reprint while it is on its way", reprint, S::Sending, false},
    {Start::Discarded, "reprint", reprint, S::Discarded, false},

    {Start::Waiting, "discard", discard, S::Discarded, false},
    {Start::Held, "discard", discard, S::Discarded, false},
    {Start::Unconfirmed, "discard", discard, S::Discarded, false},
    {Start::Sending, "discard while it is on its way", discard, S::Sending, false},
    {Start::Printed, "discard", discard, S::Printed, false},
    {Start::Sent, "discard", discard, S::Sent, false},
};

const char* startName(Start start) {
    // Indexed by the enumerator's value, so the names must follow the order of Start: Held is 5
    // and finds "held". A new enumerator needs its name at the same position, or later states get
    // wrong names or the lookup runs past the end.
    constexpr const char* names[] = {"waiting", "sending",  "sending unconfirmed", "printed", "sent",
                                     "held",    "discarded"};
    return names[static_cast<int>(start)];
}

TEST_F(PrintJournalTest, MovesATicketOnlyAlongTheAllowedTransitions) {
    PrintJournal journal(settings());
    for (const TransitionCase& c : transitions) {
        const std::int64_t id = ticketIn(journal, c.start);
        c.act(journal, id);
        const std::optional<JournalTicket> after = journal.ticket(id);
        ASSERT_TRUE(after.has_value());
        // Compared by name, so that a failure prints the two states as words.
        EXPECT_EQ(stateName(after->state), stateName(c.expected)) << startName(c.start) << " → " << c.action;
        EXPECT_EQ(after->reprint, c.expectedReprint) << startName(c.start) << " → " << c.action;
        // Leave nothing unconfirmed behind for the next row's printer-wide calls.
        if (after->state == TicketState::Sending)
            journal.finish(id, TicketState::Sent);
    }
}

TEST_F(PrintJournalTest, ClaimsAWaitingTicketOnceAcrossJournalsOfTheSameFile) {
    // Both journals use one file, so a claim has to be decided in the file and not in the memory
    // of either object: the claim made through second is what makes the one through first fail.
    PrintJournal first(settings());
    PrintJournal second(settings());
    const std::int64_t id = addOne(first, taskFor("P"));

    EXPECT_TRUE(second.claim(id));
    EXPECT_FALSE(first.claim(id));
    EXPECT_FALSE(second.claim(id));
    EXPECT_FALSE(first.claim(id + 1000)) << "no such ticket";
    // Three claims of this ticket were tried and one succeeded, so a refused claim must not count
    // as an attempt.
    EXPECT_EQ(first.ticket(id)->attempts, 1);
}

TEST_F(PrintJournalTest, ATicketOnceSentInPartStaysAReprintUntilPrinted) {
    PrintJournal journal(settings());
    const std::int64_t id = addOne(journal, taskFor("P"));
    journal.claim(id);
    journal.giveBack(id, "connection reset", true);
    // Asserted because giveBack acts on a ticket being sent; if this claim failed, the next call
    // would change nothing and the checks below would mislead.
    ASSERT_TRUE(journal.claim(id));
    // No byte went this time, but the mark set by the first attempt must stay: false adds no mark
    // and clears none. The error text is replaced by the newer one, and attempts counts both
    // claims.
    journal.giveBack(id, "refused", false);

    const JournalTicket ticket = *journal.ticket(id);
    EXPECT_TRUE(ticket.reprint);
    EXPECT_EQ(ticket.lastError, "refused");
    EXPECT_EQ(ticket.attempts, 2);
}

TEST_F(PrintJournalTest, AddsABatchAsWaitingTicketsInItsOrder) {
    const std::vector<NewTicket> batch = {taskFor("A", "first"), kitchenItemFor("K"), taskFor("B", "third")};
    PrintJournal journal(settings());
    const std::vector<std::int64_t> ids = journal.add(batch);

    // Asserted first, since the loop below uses a position in ids to index batch as well.
    ASSERT_EQ(ids.size(), batch.size());
    // Ids must rise with the position in the batch, because the lists that offer tickets oldest
    // first are compared with ids in the order of adding.
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);
    for (std::size_t index = 0; index < ids.size(); ++index) {
        const JournalTicket ticket = *journal.ticket(ids[index]);
        EXPECT_EQ(ticket.state, TicketState::Waiting);
        EXPECT_EQ(ticket.printer, batch[index].printer);
        EXPECT_EQ(ticket.body, batch[index].body);
        EXPECT_EQ(ticket.kind, batch[index].kind);
    }
}

// The body below is given with its length, 9, because its seventh byte is NUL: built from the bare
// literal it would end after six bytes, and the case this test is about would be lost.
TEST_F(PrintJournalTest, KeepsTheRecordedBodyByteForByte) {
    // A task body is in the printer's code page, not UTF-8, and may hold NUL.
    const std::string body("\x1b@\xbb\xb6\xd3\xad\x00\xff\n", 9);
    PrintJournal journal(settings());
    const std::int64_t id = addOne(journal, taskFor("P", body));
    EXPECT_EQ(journal.ticket(id)->body, body);
}

// ----------------------------------------------------------------------------
// What the retry worker and the page see

TEST_F(PrintJournalTest, OffersWaitingTasksOldestFirstPerPrinter) {
    PrintJournal journal(settings());
    const std::int64_t b1 = addOne(journal, taskFor("B"));
    const std::int64_t a1 = addOne(journal, taskFor("A"));
    const std::int64_t claimed = addOne(journal, taskFor("A"));
    addOne(journal, kitchenItemFor("A"));
    const std::int64_t a2 = addOne(journal, taskFor("A"));
    const std::int64_t b2 = addOne(journal, taskFor("B"));
    const std::int64_t printed = addOne(journal, taskFor("B"));
    journal.claim(claimed);
    journal.claim(printed);
    journal.finish(printed, TicketState::Printed);
    const std::int64_t held = addOne(journal, taskFor("C"));
    journal.claim(held);
    journal.noteUnconfirmed(held, "paper end");
    journal.holdUnconfirmed("C");
    const std::int64_t printedElsewhere = addOne(journal, taskFor("D"));
    journal.claim(printedElsewhere);
    journal.finish(printedElsewhere, TicketState::Printed);

    EXPECT_EQ(idsOf(journal.waitingToSend()), (std::vector{b1, a1, a2, b2}));
    EXPECT_EQ(idsOf(journal.waitingToSend("A")), (std::vector{a1, a2}));
    EXPECT_EQ(idsOf(journal.waitingToSend("B")), (std::vector{b1, b2}));
    EXPECT_TRUE(journal.waitingToSend("C").empty());
    EXPECT_EQ(journal.printersWaiting(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(journal.printersUnprinted(), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(journal.unprintedCount("A"), 4) << "two waiting, one sending, one kitchen item";
}

TEST_F(PrintJournalTest, AKitchenItemPrintedAgainGoesToTheRetryWorkerNotToTheKitchenList) {
    PrintJournal journal(settings());
    const std::int64_t first = addOne(journal, kitchenItemFor("10.0.0.9:9100"));
    const std::int64_t second = addOne(journal, kitchenItemFor("10.0.0.9:9100"));
    EXPECT_EQ(idsOf(journal.kitchenList()), (std::vector{first, second}));
    EXPECT_TRUE(journal.waitingToSend().empty());

    // The item has to be finished first, since reprint leaves a waiting ticket as it is and the
    // item would stay on the kitchen list.
    journal.claim(first);
    journal.finish(first, TicketState::Printed);
    journal.reprint(std::span(&first, 1));

    // The item leaves one list as it enters the other. If both offered it, the page and the retry
    // worker could each try to send it.
    EXPECT_EQ(idsOf(journal.kitchenList()), (std::vector{second}));
    EXPECT_EQ(idsOf(journal.waitingToSend()), (std::vector{first}));
}

TEST_F(PrintJournalTest, ListsThePrintersUndecidedTickets) {
    PrintJournal journal(settings());
    // Both unconfirmed when the printer went away, so both held.
    const std::int64_t firstHeld = ticketIn(journal, Start::Unconfirmed);
    const std::int64_t secondHeld = ticketIn(journal, Start::Held);
    // Made after the printer-wide hold, so it stays unconfirmed. It still belongs among the
    // undecided tickets, unlike the plain sending, waiting and printed ones added next.
    const std::int64_t unconfirmed = ticketIn(journal, Start::Unconfirmed);
    ticketIn(journal, Start::Sending);
    ticketIn(journal, Start::Waiting);
    ticketIn(journal, Start::Printed);

    EXPECT_EQ(stateOf(journal, firstHeld), TicketState::Held);
    EXPECT_EQ(idsOf(journal.undecided("P")), (std::vector{firstHeld, secondHeld, unconfirmed}));
    EXPECT_TRUE(journal.undecided("Q").empty());
}

// ----------------------------------------------------------------------------
// Tickets of another process

// A till process of its own that writes into the journal and then ends the
// way a crash ends it: _exit, no destructor, the file left as it is. Forked
// before the test opens the same file, so that it shares no SQLite state.
class OtherTill {
public:
    // Runs work in a child process on a journal of its own. The report pipe carries the ids back
    // as text, and the release pipe keeps the child alive until end() closes it.
    OtherTill(const PrintJournal::Settings& settings,
              std::function<std::vector<std::int64_t>(PrintJournal&)> work) {
        int report[2];
        int release[2];
        if (pipe(report) != 0 || pipe(release) != 0)
            throw std::runtime_error("pipe");
        // From here two processes run this constructor. The child leaves through _exit on each of
        // its paths, so it cannot return into gtest and run the rest of the tests a second time.
        m_pid = fork();
        if (m_pid == 0) {
            // Each side closes the pipe ends it does not use. If the child kept its copy of the
            // release write end, its own read below would never see the end of the pipe.
            close(report[0]);
            close(release[1]);
            std::string ids;
            try {
                PrintJournal journal(settings);
                for (std::int64_t id : work(journal))
                    ids += std::to_string(id) + " ";
            } catch (...) {
                _exit(1);
            }
            if (write(report[1], ids.data(), ids.size()) != static_cast<ssize_t>(ids.size()))
                _exit(1);
            // Ends the parent's loop in ids(), which reads until this end is closed.
            close(report[1]);
            char ignored;
            // Nothing is written to this pipe, so read blocks until the parent's end closes and
            // then returns 0. Until then the process counts as running, and so do the owners
            // recorded with its tickets.
            while (read(release[0], &ignored, 1) > 0) {
            }
            _exit(0);
        }
        // Needed for ids() to finish: with a write end still open in the parent, its read would
        // wait for ever even after the child has closed its own.
        close(report[1]);
        close(release[0]);
        m_report = report[0];
        m_release = release[1];
    }
    // Also covers a test that leaves early through ASSERT, so no child is left waiting or
    // unreaped.
    ~OtherTill() { end(); }
    // A copy would close the same descriptors and wait for the same child again.
    OtherTill(const OtherTill&) = delete;
    OtherTill& operator=(const OtherTill&) = delete;

    // The ids that `work` returned; waits for it to return.
    const std::vector<std::int64_t>& ids() {
        // The pipe can be read once, so later calls, including those after end(), get the stored
        // list.
        if (m_report < 0)
            return m_ids;
        std::string text;
        char buffer[256];
        // One read may return just part of the text, even half a number, so the pieces are joined
        // up to the end of the pipe before any number is parsed.
        for (ssize_t count; (count = read(m_report, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(count));
        close(m_report);
        m_report = -1;
        std::istringstream numbers(text);
        // A child whose work threw has written nothing, and the list stays empty. Tests that index
        // it therefore assert its size first.
        for (std::int64_t id; numbers >> id;)
            m_ids.push_back(id);
        return m_ids;
    }

    // Lets the process end and reaps it: from then on it is gone for good.
    void end() {
        if (m_pid <= 0)
            return;
        // Collecting the ids first waits for the work to be done and lets callers still ask for
        // them after the process is gone.
        ids();
        // Must come before waitpid: the child exits when its read sees this end closed, so waiting
        // first would block both processes.
        close(m_release);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    // Positive while there is a child to reap; -1 afterwards, which makes a second end() do
    // nothing.
    pid_t m_pid = -1;
    // Read end of the report pipe, or -1 once the ids have been collected.
    int m_report = -1;
    int m_release = -1;
    std::vector<std::int64_t> m_ids;
};

// Three tills whose retry workers send the same waiting tickets at once: the
// journal hands each ticket to one of them only, or it is printed twice.
TEST_F(PrintJournalTest, GivesEachTicketToOneOfSeveralProcessesClaimingAtOnce) {
    constexpr int ticketCount = 60;
    {
        // Destroyed at the end of this block, before the forks below, so that no child inherits an
        // open journal.
        PrintJournal journal(settings());
        for (int count = 0; count < ticketCount; ++count)
            addOne(journal, taskFor(count % 2 ? "A" : "B"));
    }
    const auto sendAll = [](PrintJournal& journal) {
        std::vector<std::int64_t> claimed;
        // Fetches the list again after each pass and stops when nothing waits. Tickets claimed by
        // the other tills drop out of it, so a till that loses many races simply returns fewer
        // ids.
        for (std::vector<JournalTicket> waiting = journal.waitingToSend(); !waiting.empty();
             waiting = journal.waitingToSend()) {
            for (const JournalTicket& ticket : waiting) {
                // The list is a snapshot, and another till may have taken the ticket since. The
                // result of claim, not the list, decides who sends it.
                if (!journal.claim(ticket.id))
                    continue;
                claimed.push_back(ticket.id);
                journal.finish(ticket.id, TicketState::Printed);
            }
        }
        return claimed;
    };
    // A later child inherits the release ends of the earlier ones, so an earlier child can exit
    // only after the later ones have. Destruction in reverse order, third first, meets this;
    // calling first.end() while the others still run would block.
    OtherTill first(settings(), sendAll), second(settings(), sendAll), third(settings(), sendAll);

    // The number of keys shows that no ticket was missed, and the counts that none was handed out
    // twice: a ticket claimed by two tills would stand at 2.
    std::map<std::int64_t, int> claims;
    for (OtherTill* till : {&first, &second, &third}) {
        for (std::int64_t id : till->ids())
            ++claims[id];
    }
    EXPECT_EQ(claims.size(), static_cast<std::size_t>(ticketCount));
    for (const auto& [id, count] : claims)
        EXPECT_EQ(count, 1) << "ticket " << id;
}

// Adds a task of "P" and a kitchen item in each state an ending process can
// leave them in; ids: waiting task, task being sent, task given back after
// bytes went, printed task, waiting kitchen item, kitchen item being sent,
// task in a printer that said it cannot print it yet.
std::vector<std::int64_t> leaveTicketsInEveryState(PrintJournal& journal) {
    const std::int64_t waiting = addOne(journal, taskFor("P"));
    const std::int64_t sending = addOne(journal, taskFor("P"));
    const std::int64_t givenBack = addOne(journal, taskFor("P"));
    const std::int64_t printed = addOne(journal, taskFor("P"));
    const std::int64_t kitchenWaiting = addOne(journal, kitchenItemFor("K"));
    const std::int64_t kitchenSending = addOne(journal, kitchenItemFor("K"));
    journal.claim(sending);
    journal.claim(givenBack);
    journal.giveBack(givenBack, "reset", true);
    journal.claim(printed);
    journal.finish(printed, TicketState::Printed);
    journal.claim(kitchenSending);
    const std::int64_t inPrinter = addOne(journal, taskFor("P"));
    journal.claim(inPrinter);
    journal.noteUnconfirmed(inPrinter, "paper end");
    return {waiting, sending, givenBack, printed, kitchenWaiting, kitchenSending, inPrinter};
}

TEST_F(PrintJournalTest, TakesOverTheTicketsOfAProcessThatEnded) {
    OtherTill ended(settings(), leaveTicketsInEveryState);
    ended.end();
    ASSERT_EQ(ended.ids().size(), 7u);
    const auto [waiting, sending, givenBack, printed, kitchenWaiting, kitchenSending, inPrinter] =
        std::array<std::int64_t, 7>{ended.ids()[0], ended.ids()[1], ended.ids()[2], ended.ids()[3],
                                    ended.ids()[4], ended.ids()[5], ended.ids()[6]};

    PrintJournal journal(settings());
    struct Expected {
        std::int64_t id;
        const char* what;
        TicketState state;
        bool reprint;
        bool adopted;
    };
    const Expected expectations[] = {
        {waiting, "waiting task", TicketState::Waiting, false, true},
        {sending, "task cut off while being sent", TicketState::Waiting, true, true},
        {givenBack, "task given back after bytes went", TicketState::Waiting, true, true},
        {printed, "printed task", TicketState::Printed, false, false},
        {kitchenWaiting, "waiting kitchen item", TicketState::Waiting, false, true},
        {kitchenSending, "kitchen item cut off while being sent", TicketState::Waiting, true, true},
        // The printer has it whole and may print it yet: sent again by
        // itself, it could come out twice. The cashier decides.
        {inPrinter, "task the printer held back", TicketState::Held, true, true},
    };
    for (const Expected& e : expectations) {
        const JournalTicket ticket = *journal.ticket(e.id);
        EXPECT_EQ(stateName(ticket.state), stateName(e.state)) << e.what;
        EXPECT_EQ(ticket.reprint, e.reprint) << e.what;
        EXPECT_EQ(ticket.adopted, e.adopted) << e.what;
    }
    EXPECT_EQ(idsOf(journal.waitingToSend()),
              (std::vector{waiting, sending, givenBack, kitchenWaiting, kitchenSending}));
    EXPECT_TRUE(journal.kitchenList().empty()) << "the page's list is of this process only";
    EXPECT_TRUE(journal.claim(sending)) << "taken over tickets are this process's to send";
}

TEST_F(PrintJournalTest, HoldsTheTicketsOfAnEndedProcessThatWaitedTooLong) {
    OtherTill ended(settings(), leaveTicketsInEveryState);
    ended.end();
    ASSERT_EQ(ended.ids().size(), 7u);
    // Any ticket made before this moment counts as too old.
    std::this_thread::sleep_for(5ms);
    PrintJournal::Settings strict = settings();
    strict.holdAfter = 0min;
    PrintJournal journal(strict);

    for (std::size_t index : {0u, 1u, 2u, 4u, 5u, 6u})
        EXPECT_EQ(stateName(stateOf(journal, ended.ids()[index])), "held") << "ticket #" << index;
    EXPECT_EQ(stateOf(journal, ended.ids()[3]), TicketState::Printed);
    EXPECT_TRUE(journal.ticket(ended.ids()[1])->reprint) << "cut off while being sent";
    EXPECT_TRUE(journal.waitingToSend().empty());
    EXPECT_EQ(journal.undecided("P").size(), 4u);
    EXPECT_EQ(journal.undecided("K").size(), 2u);
}

TEST_F(PrintJournalTest, LeavesTheTicketsOfAProcessThatStillRunsAlone) {
    OtherTill running(settings(), leaveTicketsInEveryState);
    ASSERT_EQ(running.ids().size(), 7u);
    PrintJournal journal(settings());

    EXPECT_EQ(stateOf(journal, running.ids()[1]), TicketState::Sending);
    EXPECT_FALSE(journal.ticket(running.ids()[1])->reprint);
    EXPECT_FALSE(journal.ticket(running.ids()[0])->adopted);
    EXPECT_TRUE(journal.kitchenList().empty()) << "its kitchen items are on its own page's list";
    const std::int64_t mine = addOne(journal, kitchenItemFor("K"));
    EXPECT_EQ(idsOf(journal.kitchenList()), (std::vector{mine}));
}

// The owner recorded with a ticket names a process by pid and start time; an
// owner that names no running process, whatever the text, has ended.
TEST_F(PrintJournalTest, TakesOverTicketsOfOwnersThatNameNoRunningProcess) {
    const char* const owners[] = {
        "1:0",                   // a running pid, but another start: the pid was reused
        "",                      // no owner at all
        "12x4:99",               // not a number
        "99999999999999999999:1" // far past any pid
    };
    PrintJournal::Settings journalSettings = settings();
    {
        PrintJournal writer(journalSettings);
        // Claimed so that each ticket is in sending: a takeover then shows twice, in the return to
        // waiting and in the reprint mark.
        for (std::size_t index = 0; index < std::size(owners); ++index)
            writer.claim(addOne(writer, taskFor("P")));
    }
    {
        // The owners are written straight into the table once the writer is gone. The writer
        // belonged to this process, so the owner it recorded would name one that still runs.
        SqliteDatabase database(journalSettings.path);
        for (std::size_t index = 0; index < std::size(owners); ++index) {
            // Ids in a new file count from 1, so owners[0] goes to ticket 1 and owners[3] to
            // ticket 4. The checks below use the same shift.
            SqliteStatement forge(database, "UPDATE tickets SET owner = ? WHERE id = ?");
            forge.bind(1, std::string_view(owners[index]))
                .bind(2, static_cast<std::int64_t>(index + 1))
                .run();
        }
    }

    PrintJournal journal(journalSettings);
    for (std::size_t index = 0; index < std::size(owners); ++index) {
        const JournalTicket ticket = *journal.ticket(static_cast<std::int64_t>(index + 1));
        EXPECT_EQ(stateName(ticket.state), "waiting") << "owner \"" << owners[index] << "\"";
        EXPECT_TRUE(ticket.reprint) << "owner \"" << owners[index] << "\"";
    }
}

// ----------------------------------------------------------------------------
// A damaged file, old tickets, a full journal, a disk that refuses writes

std::vector<std::string> filesBeside(const std::string& path, const std::string& prefix) {
    // Matches by prefix because the end of a moved file's name is not known to the test. The
    // journal's own file lacks the ".damaged-" part and is not counted.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix))
            names.push_back(name);
    }
    return names;
}

void scribble(const std::string& path, std::streamoff offset, std::size_t count) {
    // Opened for reading and writing because that keeps the existing content; opening for writing
    // alone would empty the file first.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file << std::string(count, '\xa5');
}

TEST_F(PrintJournalTest, MovesADamagedFileAsideAndStartsANewJournal) {
    struct DamageCase {
        const char* reason;
        std::function<void(const std::string& path)> damage;
    };
    const DamageCase cases[] = {
        {"not a database at all",
         [](const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(8192, '\x5a'); }},
        {"tickets written, then pages overwritten",
         [](const std::string& path) {
             {
                 PrintJournal::Settings written;
                 written.path = path;
                 PrintJournal journal(written);
                 // Forty bodies of 500 bytes make 20,000 bytes, so the range overwritten
                 // afterwards, from 4096 up to 16384, lies inside the written data.
                 for (int count = 0; count < 40; ++count)
                     addOne(journal, taskFor("P", std::string(500, 'x')));
             }
             // The first 4096 bytes, which include SQLite's header, stay intact. The file still
             // looks like a database from its start, and the damage shows further in.
             scribble(path, 4096, 3 * 4096);
         }},
    };
    for (const DamageCase& c : cases) {
        // A folder for each case, so that the count of files moved aside covers this case alone.
        test::TemporaryDirectory folder;
        PrintJournal::Settings journalSettings;
        journalSettings.path = folder.file("print-journal.db");
        c.damage(journalSettings.path);

        PrintJournal journal(journalSettings);
        const std::int64_t id = addOne(journal, taskFor("P"));
        EXPECT_TRUE(journal.claim(id)) << c.reason;
        // Starting again with a new file leaves no problem to report, unlike going on in memory,
        // where the tests below expect a text.
        EXPECT_EQ(journal.problem(), "") << c.reason;
        EXPECT_EQ(filesBeside(journalSettings.path, "print-journal.db.damaged-").size(), 1u) << c.reason;

        // Reads the ticket through a second journal, which shows that the new one was written to
        // the file. The ticket stays in sending because its owner, this process, still runs.
        PrintJournal reopened(journalSettings);
        EXPECT_EQ(reopened.ticket(id)->state, TicketState::Sending) << c.reason << ": kept on disk";
    }
}

void setChangedAll(const std::string& path, std::chrono::milliseconds ago) {
    SqliteDatabase database(path);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // Without a WHERE clause each ticket gets the same age. Both times move together, so none
    // appears to have changed before it was created.
    SqliteStatement age(database, "UPDATE tickets SET changed_ms = ?, created_ms = ?");
    age.bind(1, (now - ago).count()).bind(2, (now - ago).count()).run();
}

TEST_F(PrintJournalTest, PurgesFinishedTicketsAfterTheirKeepingTimeOnly) {
    std::int64_t waiting = 0, sending = 0, held = 0, printed = 0, sent = 0, discarded = 0;
    {
        PrintJournal journal(settings());
        waiting = ticketIn(journal, Start::Waiting);
        sending = ticketIn(journal, Start::Sending);
        held = ticketIn(journal, Start::Held);
        printed = ticketIn(journal, Start::Printed);
        sent = ticketIn(journal, Start::Sent);
        discarded = ticketIn(journal, Start::Discarded);
    }
    // Finished and unfinished tickets alike become 25 hours old, so it is the state alone that
    // decides which of them go.
    setChangedAll(settings().path, 25h);
    std::int64_t recent = 0;
    {
        PrintJournal journal(settings());
        // Added after the ageing: a finished ticket still within its keeping time, which shows
        // that being finished is not enough to be purged.
        recent = ticketIn(journal, Start::Printed);
    }

    PrintJournal journal(settings());
    for (std::int64_t gone : {printed, sent, discarded})
        EXPECT_FALSE(journal.ticket(gone).has_value()) << "finished ticket " << gone;
    for (std::int64_t kept : {waiting, sending, held, recent})
        EXPECT_TRUE(journal.ticket(kept).has_value()) << "ticket " << kept;
}

TEST_F(PrintJournalTest, DropsFinishedTicketsAboveItsBoundButNeverUnfinishedOnes) {
    PrintJournal::Settings bounded = settings();
    // The unfinished bodies alone come to 7 times 1000 bytes, so the journal stays above this
    // bound even after all four finished tickets are dropped.
    bounded.maxBytes = 5000;
    std::vector<std::int64_t> finished, unfinished;
    {
        PrintJournal journal(bounded);
        for (int count = 0; count < 4; ++count) {
            finished.push_back(addOne(journal, taskFor("P", std::string(1000, 'f'))));
            journal.claim(finished.back());
            journal.finish(finished.back(), TicketState::Printed);
        }
        for (int count = 0; count < 7; ++count)
            unfinished.push_back(addOne(journal, taskFor("P", std::string(1000, 'u'))));
    }

    PrintJournal journal(bounded);
    for (std::int64_t id : finished)
        EXPECT_FALSE(journal.ticket(id).has_value()) << "finished ticket " << id;
    for (std::int64_t id : unfinished)
        EXPECT_TRUE(journal.ticket(id).has_value()) << "unfinished ticket " << id;
    EXPECT_EQ(journal.waitingToSend().size(), unfinished.size());
    // The bound gives way to tickets that still have to be printed, and the journal reports the
    // excess instead of dropping them.
    EXPECT_NE(journal.problem().find("more than its bound"), std::string::npos) << journal.problem();
}

// RLIMIT_FSIZE stops writes to files for root as well: the way to give a test
// a disk that takes no more bytes without mounting one. SIGXFSZ is ignored so
// that the write fails with EFBIG instead of ending the process.
class NoMoreBytesOnDisk {
public:
    NoMoreBytesOnDisk() {
        getrlimit(RLIMIT_FSIZE, &m_before);
        // Set before the limit is lowered, so that no write in between can end the process.
        m_signalBefore = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = m_before;
        // Lowers the soft limit alone. The hard limit keeps its value, which lets the destructor
        // raise the soft one again without special rights.
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoMoreBytesOnDisk() {
        // The limit goes back first: with the signal restored earlier, a write before the next
        // call could still raise SIGXFSZ.
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signalBefore);
    }
    NoMoreBytesOnDisk(const NoMoreBytesOnDisk&) = delete;
    NoMoreBytesOnDisk& operator=(const NoMoreBytesOnDisk&) = delete;

private:
    rlimit m_before{};
    void (*m_signalBefore)(int) = nullptr;
};

TEST_F(PrintJournalTest, GoesOnInMemoryWhenTheFileCannotBeOpened) {
    PrintJournal::Settings journalSettings = settings();
    // A folder where the file should be: no user, root included, can write it.
    std::filesystem::create_directory(journalSettings.path);
    PrintJournal journal(journalSettings);

    const std::int64_t id = addOne(journal, taskFor("P"));
    EXPECT_NE(journal.problem(), "");
    EXPECT_TRUE(journal.claim(id));
    // Finishing must work in memory as well, so the ticket goes the whole way from waiting to
    // printed without a file.
    journal.finish(id, TicketState::Printed);
    EXPECT_EQ(journal.ticket(id)->state, TicketState::Printed);
}

TEST_F(PrintJournalTest, GoesOnInMemoryWhenTheDiskTakesNoByteFromTheStart) {
    // The results are kept here and checked after the block, because the limit holds for the whole
    // process and would also stop gtest from writing a failure message to a redirected output
    // file.
    std::int64_t id = 0;
    std::string problem;
    bool claimed = false;
    {
        const NoMoreBytesOnDisk full;
        PrintJournal journal(settings());
        id = addOne(journal, taskFor("P"));
        problem = journal.problem();
        claimed = journal.claim(id);
    }
    EXPECT_NE(problem, "");
    EXPECT_TRUE(claimed);
}

TEST_F(PrintJournalTest, CarriesUnfinishedTicketsIntoMemoryWhenTheDiskFillsUp) {
    PrintJournal journal(settings());
    const std::int64_t waiting = ticketIn(journal, Start::Waiting);
    const std::int64_t sending = ticketIn(journal, Start::Sending);
    const std::int64_t held = ticketIn(journal, Start::Held);
    ticketIn(journal, Start::Printed);
    ASSERT_EQ(journal.problem(), "");

    std::int64_t added = 0;
    std::int64_t addedBeforeDisk = 0;
    bool claimed = false;
    {
        const NoMoreBytesOnDisk full;
        added = addOne(journal, taskFor("P"));
        claimed = journal.claim(added);
        NewTicket claimedOnAdding = taskFor("Q");
        claimedOnAdding.sendNow = true;
        PrintJournal::Added early = journal.addBeforeDisk(std::span(&claimedOnAdding, 1));
        early.onDisk.wait();
        addedBeforeDisk = early.ids.front();
    }
    EXPECT_NE(journal.problem(), "");
    EXPECT_TRUE(claimed);
    EXPECT_NE(added, waiting);
    EXPECT_NE(added, sending);
    EXPECT_EQ(stateOf(journal, waiting), TicketState::Waiting);
    EXPECT_EQ(stateOf(journal, sending), TicketState::Sending);
    EXPECT_EQ(stateOf(journal, held), TicketState::Held);
    EXPECT_EQ(stateOf(journal, added), TicketState::Sending);
    EXPECT_EQ(stateOf(journal, addedBeforeDisk), TicketState::Sending);
    journal.finish(sending, TicketState::Printed);
    EXPECT_EQ(stateOf(journal, sending), TicketState::Printed);
}

// The page's path: tickets added already claimed go out while their commit
// syncs, then what they came to is recorded and the call waits for the disk.
void printLikeThePage(PrintJournal& journal, const NewTicket& ticket) {
    PrintJournal::Added added = journal.addBeforeDisk(std::span(&ticket, 1));
    journal.finish(added.ids.front(), TicketState::Printed);
    added.onDisk.wait();
}

TEST_F(PrintJournalTest, AddsBeforeTheDiskAsAddDoesOnFileAndInMemory) {
    for (const std::string& path : {settings().path, std::string(":memory:")}) {
        SCOPED_TRACE(path);
        PrintJournal journal(PrintJournal::Settings{.path = path});
        const std::array<NewTicket, 2> tickets = {taskFor("P"), taskFor("Q")};
        PrintJournal::Added added = journal.addBeforeDisk(tickets);
        added.onDisk.wait();
        ASSERT_EQ(added.ids.size(), 2U);
        EXPECT_EQ(stateOf(journal, added.ids[0]), TicketState::Waiting);
        EXPECT_EQ(idsOf(journal.waitingToSend()), added.ids);
        EXPECT_EQ(journal.problem(), "");
    }
}

TEST_F(PrintJournalTest, KeepsItsLogOneSizeWhileTicketsComeAndGo) {
    PrintJournal journal(settings());
    journal.waitingToSend();
    const std::string log = settings().path + "-wal";
    // Made its working size at once: a log that grows costs every sync more.
    const std::uintmax_t reserved = std::filesystem::file_size(log);
    EXPECT_GE(reserved, std::uintmax_t{SqliteLogKeeper::workingFrames} * 4096);

    // Some 17 MB of log, were it never checkpointed and started over.
    NewTicket ticket = taskFor("127.0.0.1:9100", std::string(2500, 'x'));
    ticket.sendNow = true;
    for (int i = 0; i < 600; ++i) {
        printLikeThePage(journal, ticket);
        if (i % 10 == 0)
            addOne(journal, kitchenItemFor("127.0.0.2:9100"));
    }
    EXPECT_LE(std::filesystem::file_size(log), 4 * reserved);
    EXPECT_EQ(journal.problem(), "");
}

} // namespace
} // namespace kovra
