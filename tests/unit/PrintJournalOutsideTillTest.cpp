// The print journal opened by a process that is not the till (the command
// line's journal commands and the doctor): it looks and decides, and leaves
// everything else to the till.
#include "till/print-tasks/PrintJournal.h"

#include "platform/storage/SqliteDatabase.h"
#include "tests/fixtures/TestPaths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace kovra {
namespace {

constexpr char endedOwner[] = "1:0"; // pid 1, but not its start time: a process that ended

std::int64_t addOne(PrintJournal& journal, const std::string& printer) {
    const NewTicket ticket{TicketKind::Task, printer, "{}", "1 soup"};
    return journal.add(std::span(&ticket, 1)).front();
}

void setOwnerOfAll(const std::string& path, const char* owner) {
    SqliteDatabase database(path);
    SqliteStatement forge(database, "UPDATE tickets SET owner = ?");
    forge.bind(1, std::string_view(owner)).run();
}

std::string ownerOf(const std::string& path, std::int64_t id) {
    SqliteDatabase database(path);
    SqliteStatement select(database, "SELECT owner FROM tickets WHERE id = ?");
    select.bind(1, id);
    return select.step() ? select.text(0) : std::string();
}

std::vector<std::int64_t> idsOf(const std::vector<JournalTicket>& tickets) {
    std::vector<std::int64_t> ids;
    ids.reserve(tickets.size());
    for (const JournalTicket& ticket : tickets)
        ids.push_back(ticket.id);
    return ids;
}

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

PrintJournal::Settings outsideTill(const std::string& path) {
    PrintJournal::Settings settings;
    settings.path = path;
    settings.tillProcess = false;
    return settings;
}

TEST(PrintJournalOutsideTill, LeavesTheTicketsOfAnEndedTillToTheNextTill) {
    test::TemporaryDirectory folder;
    const std::string path = folder.file("print-journal.db");
    std::int64_t waiting = 0, sending = 0;
    {
        PrintJournal till(PrintJournal::Settings{.path = path});
        waiting = addOne(till, "10.0.0.1:9100");
        sending = addOne(till, "10.0.0.1:9100");
        till.claim(sending);
    }
    setOwnerOfAll(path, endedOwner);

    PrintJournal commandLine(outsideTill(path));
    EXPECT_EQ(commandLine.unprinted().size(), 2u);
    EXPECT_EQ(commandLine.ticket(sending)->state, TicketState::Sending);
    EXPECT_FALSE(commandLine.ticket(sending)->reprint);
    EXPECT_FALSE(commandLine.ticket(waiting)->adopted);
    EXPECT_EQ(ownerOf(path, waiting), endedOwner);

    // The next till takes them over as it always did.
    PrintJournal nextTill(PrintJournal::Settings{.path = path});
    EXPECT_EQ(nextTill.ticket(sending)->state, TicketState::Waiting);
    EXPECT_TRUE(nextTill.ticket(sending)->reprint);
}

TEST(PrintJournalOutsideTill, ATicketPrintedAgainFromOutsideStaysItsOwners) {
    test::TemporaryDirectory folder;
    const std::string path = folder.file("print-journal.db");
    PrintJournal till(PrintJournal::Settings{.path = path});
    const std::int64_t held = addOne(till, "10.0.0.1:9100");
    till.claim(held);
    till.noteUnconfirmed(held, "paper end");
    till.holdUnconfirmed("10.0.0.1:9100");
    const std::int64_t waiting = addOne(till, "10.0.0.1:9100");
    constexpr char tillOwner[] = "4242:77";
    setOwnerOfAll(path, tillOwner);

    PrintJournal commandLine(outsideTill(path));
    const std::int64_t both[] = {held, waiting};
    commandLine.reprintKeepingOwner(both);
    const JournalTicket again = *commandLine.ticket(held);
    EXPECT_EQ(again.state, TicketState::Waiting);
    EXPECT_TRUE(again.reprint);
    EXPECT_EQ(ownerOf(path, held), tillOwner);
    // A waiting ticket is no reprint: it waits as it was.
    EXPECT_FALSE(commandLine.ticket(waiting)->reprint);
    EXPECT_EQ(idsOf(till.waitingToSend()), (std::vector<std::int64_t>{held, waiting}));
    // The forged owner runs nowhere; a ticket this process adds is its own.
    EXPECT_FALSE(commandLine.ownerRunning(held));
    EXPECT_TRUE(commandLine.ownerRunning(addOne(till, "10.0.0.1:9100")));
}

TEST(PrintJournalOutsideTill, LeavesADamagedFileAsItIsAndSaysSo) {
    test::TemporaryDirectory folder;
    const std::string path = folder.file("print-journal.db");
    const std::string damage(8192, '\x5a');
    std::ofstream(path, std::ios::binary) << damage;

    PrintJournal commandLine(outsideTill(path));
    EXPECT_TRUE(commandLine.unprinted().empty());
    EXPECT_NE(commandLine.problem(), "");
    EXPECT_EQ(contentsOf(path), damage);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++files;
    EXPECT_EQ(files, 1u) << "nothing moved aside or made beside it";
}

void ageAllTickets(const std::string& path, std::int64_t byMs) {
    SqliteDatabase database(path);
    SqliteStatement forge(database, "UPDATE tickets SET created_ms = created_ms - ?");
    forge.bind(1, byMs).run();
}

void makeVersionOne(const std::string& path) {
    SqliteDatabase database(path);
    database.execute("ALTER TABLE tickets DROP COLUMN decided_ms; PRAGMA user_version = 1;");
}

// A ticket made hours ago that the cashier decided to print again while no
// till ran: the next till prints it instead of holding it again, in a journal
// of the first version too. Without a decision it is held.
TEST(PrintJournalOutsideTill, ATicketPrintedAgainWhileNoTillRunsIsNotHeldAgain) {
    struct Case {
        const char* what;
        bool versionOne;
        bool decided;
        TicketState expected;
    };
    const Case cases[] = {
        {"decided", false, true, TicketState::Waiting},
        {"decided, first version's file", true, true, TicketState::Waiting},
        {"never decided", false, false, TicketState::Held},
        {"never decided, first version's file", true, false, TicketState::Held},
    };
    constexpr std::int64_t threeHoursMs = 3 * 3600 * 1000;
    for (const Case& c : cases) {
        test::TemporaryDirectory folder;
        const std::string path = folder.file("print-journal.db");
        std::int64_t id = 0;
        {
            PrintJournal till(PrintJournal::Settings{.path = path});
            id = addOne(till, "10.0.0.1:9100");
        }
        ageAllTickets(path, threeHoursMs);
        setOwnerOfAll(path, endedOwner);
        {
            // The till that starts first holds it: it is hours old.
            PrintJournal firstTill(PrintJournal::Settings{.path = path});
            ASSERT_EQ(firstTill.ticket(id)->state, TicketState::Held) << c.what;
        }
        setOwnerOfAll(path, endedOwner);
        if (c.versionOne)
            makeVersionOne(path);
        if (c.decided) {
            PrintJournal commandLine(outsideTill(path));
            commandLine.reprintKeepingOwner(std::span(&id, 1));
        }

        PrintJournal nextTill(PrintJournal::Settings{.path = path});
        const JournalTicket ticket = *nextTill.ticket(id);
        EXPECT_EQ(stateName(ticket.state), stateName(c.expected)) << c.what;
        EXPECT_EQ(ticket.reprint, c.decided) << c.what;
    }
}

} // namespace
} // namespace kovra
