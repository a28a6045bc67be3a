/*
 * Lists the unprinted tickets of an existing print journal, or applies one of two decisions to
 * tickets named by id. Both decisions share one path: run() parses the ids and opens the journal,
 * and decide() checks a ticket, applies the change and reads it back. A Decision value supplies
 * the tests, the journal method and the wording. One id or journal in trouble makes the exit code
 * 1, but the remaining ids are still worked through.
 */
#include "till/doctor/JournalCommands.h"

#include "till/doctor/AgeText.h"
#include "till/doctor/TillJournalFile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

namespace kovra {

namespace {

// Unconfirmed wins over the stored state, as it does in both decisions, which accept such a ticket
// whatever its state says.
std::string shownState(const JournalTicket& ticket) {
    return ticket.unconfirmed() ? std::string("unconfirmed") : std::string(stateName(ticket.state));
}

std::string padded(std::string text, std::size_t width) {
    // A text at or over the width is left whole, never cut: a nine-digit id in the 8 wide column
    // pushes the rest of its row to the right.
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

// Text from the page, shown on a terminal: no control character in it may
// move the cursor or change the terminal's state.
std::string printable(std::string text) {
    for (char& c : text) {
        // Where char is signed, the bytes of a UTF-8 letter are negative; without the cast they
        // would fall below 0x20 and become question marks. One byte replaces one byte, so the
        // length stays the same, which list() relies on for its column width.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return text;
}

std::optional<std::int64_t> ticketId(const std::string& text) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text must be the number: "12x" parses as 12 but stops before the x and is refused,
    // as are an empty text, an overflowing number, 0 and -3.
    if (error != std::errc() || end != text.data() + text.size() || id <= 0)
        return std::nullopt;
    return id;
}

// One decision of the cashier's, as the journal applies it: which tickets it
// takes, and how it tells that it took one.
struct Decision {
    const char* verb;
    const char* done;
    bool (*applies)(const JournalTicket&);
    // Tested on the ticket read back after apply, since apply itself returns nothing.
    bool (*tookEffect)(const JournalTicket&);
    void (PrintJournal::*apply)(std::span<const std::int64_t>);
    // A ticket that is to print must reach a till; a discarded one need not.
    bool tellsWhenNoTillRuns;
};

// A waiting or discarded ticket is refused unless it is unconfirmed. Success needs the reprint
// flag besides the waiting state, which tells this decision's result from a ticket that merely
// waits.
const Decision printAgain{"print again",
                          "is to print again, as a reprint",
                          [](const JournalTicket& t) {
                              return t.state == TicketState::Held || t.state == TicketState::Printed ||
                                     t.state == TicketState::Sent || t.unconfirmed();
                          },
                          [](const JournalTicket& t) { return t.state == TicketState::Waiting && t.reprint; },
                          &PrintJournal::reprintKeepingOwner,
                          true};

const Decision discardTicket{"discard",
                             "is discarded: it never prints",
                             [](const JournalTicket& t) {
                                 return t.state == TicketState::Waiting || t.state == TicketState::Held ||
                                        t.unconfirmed();
                             },
                             [](const JournalTicket& t) { return t.state == TicketState::Discarded; },
                             &PrintJournal::discard,
                             false};

void say(std::FILE* stream, const std::string& text) {
    std::fprintf(stream, "kovratill: %s\n", text.c_str());
}

std::string named(const JournalTicket& ticket) {
    return "ticket " + std::to_string(ticket.id) + " (" + ticket.printer + ")";
}

// Applies the decision to one ticket and reads it back: another process (the
// running till, a cashier at its notice) may have moved it meanwhile.
bool decide(PrintJournal& journal, const Decision& decision, std::int64_t id) {
    const std::optional<JournalTicket> before = journal.ticket(id);
    if (!before) {
        say(stderr, "no ticket " + std::to_string(id) + " in the print journal");
        return false;
    }
    if (!decision.applies(*before)) {
        say(stderr,
            "cannot " + std::string(decision.verb) + " " + named(*before) + ": it is " + shownState(*before));
        return false;
    }
    (journal.*decision.apply)(std::span(&id, 1));
    const std::optional<JournalTicket> after = journal.ticket(id);
    // Held ticket 12, asked to print again, must now read as waiting with its reprint flag. If
    // another process discarded it in between, it is refused here with its new state; if it
    // vanished, it is told as "gone" under the name read before.
    if (!after || !decision.tookEffect(*after)) {
        say(stderr, "cannot " + std::string(decision.verb) + " " + named(*before) + ": it became " +
                        (after ? shownState(*after) : std::string("gone")) + " meanwhile");
        return false;
    }
    std::string told = named(*after) + " " + decision.done;
    if (decision.tellsWhenNoTillRuns) {
        told += journal.ownerRunning(id)
                    ? "; the till prints it with its next pass"
                    : "; no till has it now: the next till prints it, unless it starts more than "
                      "holdAfterMinutes after this decision (print-journal.ini, 60 by default) and "
                      "holds it for the cashier again";
    }
    say(stdout, told);
    return true;
}

int run(const Decision& decision, const std::vector<std::string>& ids) {
    if (ids.empty()) {
        say(stderr,
            std::string("name the tickets to ") + decision.verb + " by their ids (kovratill --journal)");
        return 1;
    }
    const std::unique_ptr<PrintJournal> journal = TillJournalFile::openExisting();
    bool allDone = true;
    // Holds parsed numbers rather than texts, so 7 and 007 count as one ticket. A second go at the
    // same ticket could meet the state the first one left and be refused.
    std::vector<std::int64_t> seen;
    for (const std::string& text : ids) {
        const std::optional<std::int64_t> id = ticketId(text);
        if (!id) {
            say(stderr, "\"" + text + "\" is not a ticket id");
            allDone = false;
        } else if (std::find(seen.begin(), seen.end(), *id) == seen.end()) {
            seen.push_back(*id);
            // Checked per id and not before the loop, so that a malformed id is still told as such
            // when there is no journal.
            if (!journal) {
                say(stderr, "no ticket " + text + ": there is no print journal here");
                allDone = false;
            } else {
                // decide() stands left of the && so that it runs even after an earlier id has
                // failed.
                allDone = decide(*journal, decision, *id) && allDone;
            }
        }
    }
    // Asked after the decisions: a journal problem makes the exit code 1 even if each ticket was
    // told as done.
    if (journal && !journal->problem().empty()) {
        say(stderr, journal->problem());
        allDone = false;
    }
    return allDone ? 0 : 1;
}

} // namespace

int JournalCommands::list() {
    const std::unique_ptr<PrintJournal> journal = TillJournalFile::openExisting();
    const std::vector<JournalTicket> tickets = journal ? journal->unprinted() : std::vector<JournalTicket>{};
    // A journal that could not be read from its file shows none of its tickets.
    if (journal && !journal->problem().empty()) {
        say(stderr, journal->problem());
        return 1;
    }
    if (tickets.empty()) {
        std::puts("no unprinted tickets");
        return 0;
    }
    // 7 is the length of the heading PRINTER, so the column fits its heading even when all names
    // are shorter.
    std::size_t printerWidth = 7;
    for (const JournalTicket& ticket : tickets)
        printerWidth = std::max(printerWidth, ticket.printer.size());
    const std::int64_t now = TillJournalFile::nowMs();
    std::printf("%s\n", (padded("ID", 8) + padded("PRINTER", printerWidth + 2) + padded("STATE", 13) +
                         padded("AGE", 6) + "TEXT")
                            .c_str());
    for (const JournalTicket& ticket : tickets) {
        std::printf("%s\n",
                    (padded(std::to_string(ticket.id), 8) +
                     padded(printable(ticket.printer), printerWidth + 2) + padded(shownState(ticket), 13) +
                     padded(ageText(now - ticket.createdMs, AgeStyle::Column), 6) + printable(ticket.summary))
                        .c_str());
    }
    return 0;
}

int JournalCommands::reprint(const std::vector<std::string>& ids) {
    return run(printAgain, ids);
}

int JournalCommands::discard(const std::vector<std::string>& ids) {
    return run(discardTicket, ids);
}

} // namespace kovra
