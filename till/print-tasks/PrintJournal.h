#pragma once

#include "till/print-tasks/JournalTicket.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

class SqliteDatabase;
class SqliteLogKeeper;
class SqliteStatement;

// Every ticket the page hands over, kept in an SQLite file in the till's
// working folder until it is printed, so that a crash, a page reload or a
// power cut neither loses a ticket nor prints one twice.
//
//   waiting ──claim──▶ sending ──▶ printed   (the printer confirmed it)
//      ▲                  │   └──▶ sent      (handed over; the printer says nothing)
//      └──── giveBack ────┘
//   held, discarded: the cashier's to decide, and decided.
//
// A ticket is committed durably (WAL, synchronous commit) before the page's
// call returns; addBeforeDisk() lets the caller send it while the commit is
// on its way to the disk. A ticket found "sending" by a process that has since ended
// was perhaps half printed: it goes out again whole, once, as a reprint. One
// that the printer had taken whole but said it could not print yet is held
// for the cashier instead: the printer may still print it by itself. One
// that waited longer than holdAfter when its process ended is held too,
// rather than printing by itself long after the meal; the wait counts from
// the cashier's last decision to print it again, when there is one.
//
// The journal never stops the till: a damaged file is moved aside and a new
// one started; when the disk cannot take more, the journal goes on in memory
// (the tickets still print, without surviving a crash) and problem() says so.
//
// Safe to use from several threads; several processes may share the file.
class PrintJournal {
public:
    struct Settings {
        std::string path = "print-journal.db";
        std::chrono::minutes holdAfter{60};
        // Printed, sent and discarded tickets are kept this long for reprints.
        std::chrono::hours keepFinished{24};
        // Above this many bytes of tickets the oldest finished ones go first.
        // Unfinished tickets are never dropped: past the bound they are still
        // kept, and problem() says that the journal is full.
        std::int64_t maxBytes = 64 << 20;
        // False for a process that only looks at the tickets or decides on
        // them (the command line): it leaves the tickets of ended processes
        // to the next till, which alone may send them, and a damaged file as
        // it is (problem() says so), which the till may still have open.
        bool tillProcess = true;
    };

    explicit PrintJournal(Settings settings);
    ~PrintJournal();
    PrintJournal(const PrintJournal&) = delete;
    PrintJournal& operator=(const PrintJournal&) = delete;

    // Adds the tickets as waiting (or sending, see NewTicket::sendNow), in one
    // durable commit; their ids in order.
    std::vector<std::int64_t> add(std::span<const NewTicket> tickets);

    // The way to the disk of a commit of addBeforeDisk(): wait() (or the
    // end of the object) returns once the commit is on the disk.
    class DiskWait {
    public:
        DiskWait() = default;
        DiskWait(DiskWait&& other) noexcept;
        DiskWait& operator=(DiskWait&& other) noexcept;
        ~DiskWait();
        void wait();

    private:
        friend class PrintJournal;
        DiskWait(PrintJournal& journal, std::shared_ptr<SqliteLogKeeper> keeper, std::uint64_t commit);
        PrintJournal* m_journal = nullptr;
        std::shared_ptr<SqliteLogKeeper> m_keeper;
        std::uint64_t m_commit = 0;
    };
    struct Added {
        std::vector<std::int64_t> ids;
        DiskWait onDisk;
    };
    // As add(), but returns once the commit is written, before it is on the
    // disk: from then on a process killed keeps the tickets, and a power cut
    // keeps them once onDisk.wait() has returned. The wait for the disk runs
    // meanwhile on the journal's own thread, beside the caller's work.
    Added addBeforeDisk(std::span<const NewTicket> tickets);

    // waiting → sending, for this process. False when the ticket is no longer
    // waiting (another process took it, or the cashier discarded it).
    bool claim(std::int64_t id);
    // sending → printed or sent.
    void finish(std::int64_t id, TicketState outcome);
    // sending → waiting, for the next attempt. `begunSending`: some of its
    // bytes may have reached the printer, so the next attempt is a reprint.
    void giveBack(std::int64_t id, std::string_view error, bool begunSending);
    // Stays sending: the printer has the ticket but reports that it cannot
    // print it now (paper end, cover open, offline).
    void noteUnconfirmed(std::int64_t id, std::string_view condition);
    // sending → printed for every ticket of the printer that waited in it.
    void confirmUnconfirmed(const std::string& printer);
    // sending → held for them instead: the printer went away meanwhile (a
    // power cycle empties its buffer), so only the cashier can tell.
    void holdUnconfirmed(const std::string& printer);
    // Sending or sent → printed: the printer (its process ID answer) or the
    // spooler (its job completed) confirmed these tickets.
    void confirmPrinted(std::span<const std::int64_t> ids);
    // Sending or sent → held, saying why: the confirmation can no longer come
    // (the printer's link ended, the spooler's job was cancelled), so only
    // the cashier can tell whether they printed.
    void holdUnconfirmedTickets(std::span<const std::int64_t> ids, std::string_view why);

    std::optional<JournalTicket> ticket(std::int64_t id);
    // What the retry worker sends, oldest first (of one printer when
    // given): waiting task objects, and kitchen items taken over from an
    // earlier run or printed again.
    std::vector<JournalTicket> waitingToSend(const std::optional<std::string>& printer = {});
    // Whether waitingToSend(printer) would give any, without reading them.
    bool hasWaitingToSend(const std::string& printer);
    // The printers of waitingToSend, in the order of their oldest ticket.
    std::vector<std::string> printersWaiting();
    // The printers with tickets not printed yet (waiting, sending or held),
    // in the order of their oldest such ticket.
    std::vector<std::string> printersUnprinted();
    // The page's kitchen list: this process's waiting kitchen items, in order.
    std::vector<JournalTicket> kitchenList();
    // Tickets of the printer not printed yet: waiting, sending or held.
    int unprintedCount(const std::string& printer);
    // The printer's held tickets and those sent but not confirmed.
    std::vector<JournalTicket> undecided(const std::string& printer);

    // The cashier's decisions: print again as a reprint (held, unconfirmed or
    // already printed tickets), or never print.
    void reprint(std::span<const std::int64_t> ids);
    void discard(std::span<const std::int64_t> ids);

    // reprint() for a process that only decides (the command line): each
    // ticket stays its owner's, so that the till that owns it prints it with
    // its next pass, and no process takes it over as one of the deciding
    // process once that has ended.
    void reprintKeepingOwner(std::span<const std::int64_t> ids);

    // Whether the process that owns the ticket still runs: a ticket of an
    // ended process waits for the next till to take it over.
    bool ownerRunning(std::int64_t id);

    // Every ticket not printed yet (waiting, sending or held), of every
    // printer, oldest first: what the command line lists.
    std::vector<JournalTicket> unprinted();
    // Every printer the journal has a ticket of, finished ones included.
    std::vector<std::string> knownPrinters();

    // Empty while every ticket is kept on disk; otherwise why not.
    std::string problem() const;
    const Settings& settings() const { return m_settings; }

private:
    void ensureOpen();
    void open();
    void openFile();
    void prepareSchema();
    void recover();
    void purge();
    void switchToMemory(const std::string& why);
    // The tickets' rows, in the open transaction; their ids.
    std::vector<std::int64_t> insert(std::span<const NewTicket> tickets);
    void purgeNowAndThen(std::size_t added);
    // The keeper could not bring a commit to the disk.
    void diskRefused(const SqliteLogKeeper& keeper, const std::string& why);
    template <typename Work>
    auto write(Work work);
    // Whether the next commits are on the disk when they return (FULL), or
    // with the next one that is (NORMAL: the WAL keeps their order). Only a
    // new ticket and a claim must be on the disk before anything is sent;
    // what follows a send costs no second wait for the disk.
    void durable(bool now);
    // Sets `set` on those of the tickets that meet `condition`, in one
    // commit; `bind` gives the statement its values.
    template <typename Bind>
    void updateTickets(std::span<const std::int64_t> ids, bool durableNow, std::string_view set,
                       std::string_view condition, Bind bind);
    // The printers that a query of one column names, in its order.
    std::vector<std::string> selectPrinters(std::string_view sql);
    // The tickets that meet an SQL condition, oldest first; `bind` gives the
    // statement its values.
    template <typename Bind>
    std::vector<JournalTicket> selectTickets(std::string_view condition, Bind bind);

    Settings m_settings;
    std::string m_owner;
    mutable std::mutex m_mutex;
    std::unique_ptr<SqliteDatabase> m_database;
    // The file's log, synced and checkpointed off the callers' threads
    // (none for a journal in memory).
    std::shared_ptr<SqliteLogKeeper> m_logKeeper;
    std::string m_problem;     // the journal is in memory
    std::string m_fullProblem; // unprinted tickets alone fill the bound
    int m_addsSincePurge = 0;
    bool m_durableNow = true;
};

} // namespace kovra
