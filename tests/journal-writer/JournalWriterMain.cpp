// Writes tickets into a print journal the way a busy till does, until it is
// killed, and says on standard output what the journal has confirmed:
//
//   opened               once the journal is open and has taken over
//   added ID...          after add() returned, or after addBeforeDisk()
//                        and its wait for the disk: the page's printTask,
//                        whose tickets go out while their commit syncs
//   claimed ID           after claim() returned true
//   finished ID STATE    after finish() (printed, sent) or giveBack() (waiting)
//
// Each line goes out in one write() after the call returned, so a line that
// arrived is a promise the file must keep whenever the process is killed.
//
//   kovra_journal_writer JOURNAL SEED
//
// With --add it only adds one waiting ticket for a printer and says its id,
// so that a test can give a journal a printer to know:
//
//   kovra_journal_writer JOURNAL --add PRINTER SUMMARY
#include "till/print-tasks/PrintJournal.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using kovra::JournalTicket;
using kovra::NewTicket;
using kovra::PrintJournal;
using kovra::TicketKind;
using kovra::TicketState;

// Enough for any round of the crash test; only a writer that nobody kills
// ever reaches it.
constexpr int maxBatches = 5000;

void say(const std::string& line) {
    const std::string text = line + "\n";
    if (write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        _exit(2);
}

std::vector<NewTicket> batchOf(std::mt19937& random) {
    std::vector<NewTicket> batch(std::uniform_int_distribution(1, 3)(random));
    for (NewTicket& ticket : batch) {
        const bool kitchen = std::uniform_int_distribution(0, 3)(random) == 0;
        ticket.kind = kitchen ? TicketKind::Kitchen : TicketKind::Task;
        ticket.printer = "127.0.0." + std::to_string(std::uniform_int_distribution(1, 3)(random)) + ":9100";
        ticket.body = std::string(std::uniform_int_distribution(20, 600)(random), 'x');
        ticket.summary = "2 dumplings";
    }
    return batch;
}

// What is there to send: this run's kitchen items, then everything the retry
// worker would take, those of earlier runs included.
std::vector<JournalTicket> ticketsToSend(PrintJournal& journal) {
    std::vector<JournalTicket> tickets = journal.kitchenList();
    for (JournalTicket& ticket : journal.waitingToSend())
        tickets.push_back(std::move(ticket));
    return tickets;
}

void finishAtRandom(PrintJournal& journal, std::int64_t id, std::mt19937& random) {
    switch (std::uniform_int_distribution(0, 3)(random)) {
    case 0:
        journal.giveBack(id, "connection reset", std::uniform_int_distribution(0, 1)(random) == 1);
        say("finished " + std::to_string(id) + " waiting");
        break;
    case 1:
        journal.finish(id, TicketState::Sent);
        say("finished " + std::to_string(id) + " sent");
        break;
    default:
        journal.finish(id, TicketState::Printed);
        say("finished " + std::to_string(id) + " printed");
    }
}

void send(PrintJournal& journal, const JournalTicket& ticket, std::mt19937& random) {
    if (!journal.claim(ticket.id))
        return;
    say("claimed " + std::to_string(ticket.id));
    // The bytes on their way to the printer: a kill often lands here.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution(0, 3000)(random)));
    finishAtRandom(journal, ticket.id, random);
}

std::string addedLine(const std::vector<std::int64_t>& ids) {
    std::string line = "added";
    for (std::int64_t id : ids)
        line += " " + std::to_string(id);
    return line;
}

// As the page's printTask to a printer with nothing waiting: the batch is
// added already claimed and sent while its commit is on its way to the
// disk; each ticket's outcome is recorded as it comes, and the call returns
// once the commit is on the disk. A kill often lands in between.
void addClaimedAndSendBeforeDisk(PrintJournal& journal, std::mt19937& random) {
    std::vector<NewTicket> batch = batchOf(random);
    for (NewTicket& ticket : batch) {
        ticket.kind = TicketKind::Task;
        ticket.sendNow = true;
    }
    PrintJournal::Added added = journal.addBeforeDisk(batch);
    std::vector<std::int64_t> finished;
    for (std::int64_t id : added.ids) {
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution(0, 1500)(random)));
        // Said only once the call has returned, below: until then the
        // ticket is not the writer's to promise.
        journal.finish(id, TicketState::Printed);
        finished.push_back(id);
    }
    added.onDisk.wait();
    say(addedLine(added.ids));
    for (std::int64_t id : finished)
        say("finished " + std::to_string(id) + " printed");
}

void addAndSendSome(PrintJournal& journal, std::mt19937& random) {
    if (std::uniform_int_distribution(0, 2)(random) == 0) {
        addClaimedAndSendBeforeDisk(journal, random);
        return;
    }
    say(addedLine(journal.add(batchOf(random))));
    // Send a few, not all: the journal keeps growing with tickets left
    // waiting for the next run to take over.
    const std::vector<JournalTicket> tickets = ticketsToSend(journal);
    const std::size_t sendCount = std::uniform_int_distribution<std::size_t>(0, 3)(random);
    for (std::size_t index = 0; index < tickets.size() && index < sendCount; ++index)
        send(journal, tickets[index], random);
}

int addOne(const PrintJournal::Settings& settings, const std::string& printer, const std::string& summary) {
    PrintJournal journal(settings);
    NewTicket ticket;
    ticket.printer = printer;
    ticket.body = R"({"contents":[]})";
    ticket.summary = summary;
    say("added " + std::to_string(journal.add(std::span(&ticket, 1)).front()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[2]) == "--add") {
        PrintJournal::Settings settings;
        settings.path = argv[1];
        return addOne(settings, argv[3], argv[4]);
    }
    if (argc != 3) {
        say("usage: kovra_journal_writer JOURNAL SEED");
        return 2;
    }
    PrintJournal::Settings settings;
    settings.path = argv[1];
    std::mt19937 random(static_cast<std::mt19937::result_type>(std::strtoul(argv[2], nullptr, 10)));
    // An error ends the writer with its own status, so that the test can tell
    // it from the kill.
    try {
        PrintJournal journal(settings);
        // Opens the file, taking over what an earlier writer left.
        journal.waitingToSend();
        say("opened");
        for (int batchNumber = 0; batchNumber < maxBatches; ++batchNumber)
            addAndSendSome(journal, random);
    } catch (const std::exception& error) {
        say(std::string("error ") + error.what());
        return 3;
    }
    return 0;
}
