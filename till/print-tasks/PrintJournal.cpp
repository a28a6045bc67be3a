/*
 * Keeps print tickets in an SQLite file, so that unprinted ones outlive a crash, and moves them
 * from state to state with conditional UPDATEs. A ticket is added as waiting or already sending,
 * claimed with claim(), and then ended by finish() or put back by giveBack(). The calls that
 * change tickets lock m_mutex, open the file on first use and work through write(), which repeats
 * the change on a journal in memory if the disk fails. The owner column names the process a ticket
 * belongs to, and the till process takes over tickets whose owner has ended.
 */
#include "till/print-tasks/PrintJournal.h"

#include "platform/storage/SqliteDatabase.h"
#include "platform/storage/SqliteLogKeeper.h"
#include "platform/system/Diagnostics.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace kovra {

namespace {

// Run at each opening, so its statements have to do no harm to a journal that already has the
// table. A nonempty last_error on a 'sending' row marks an unconfirmed ticket. AUTOINCREMENT keeps
// the ids of deleted tickets from being used again, so the order of ids is the order of adding.
constexpr std::string_view schema = R"(
CREATE TABLE IF NOT EXISTS tickets(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL CHECK(kind IN ('task', 'kitchen')),
    printer TEXT NOT NULL,
    body BLOB NOT NULL,
    summary TEXT NOT NULL DEFAULT '',
    state TEXT NOT NULL CHECK(state IN ('waiting', 'sending', 'sent', 'printed', 'held', 'discarded')),
    attempts INTEGER NOT NULL DEFAULT 0,
    last_error TEXT NOT NULL DEFAULT '',
    reprint INTEGER NOT NULL DEFAULT 0,
    adopted INTEGER NOT NULL DEFAULT 0,
    owner TEXT NOT NULL,
    created_ms INTEGER NOT NULL,
    changed_ms INTEGER NOT NULL,
    decided_ms INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS tickets_by_state ON tickets(state, printer, id);
PRAGMA user_version = 2;
)";

// Journals of version 1 lack the time of the cashier's last decision.
constexpr std::string_view addDecidedColumn =
    "ALTER TABLE tickets ADD COLUMN decided_ms INTEGER NOT NULL DEFAULT 0";

// ticketFrom() reads these by position, and switchToMemory() copies them by position: a column
// added or moved here has to be followed in both.
constexpr std::string_view ticketColumns =
    "id, kind, printer, body, summary, state, attempts, last_error, reprint, adopted, created_ms";

// The tickets the cashier may print again: held, unconfirmed, or finished
// without a doubt that they printed.
constexpr std::string_view printableAgain =
    "(state IN ('held', 'printed', 'sent') OR (state = 'sending' AND last_error != ''))";

constexpr std::string_view finishedStates = "('printed', 'sent', 'discarded')";

// Wall clock, not a steady one: the times are stored and compared after a restart.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The kernel's start time of a process, in clock ticks since boot: with the
// pid it names one process for good, where a pid alone is reused.
std::string processStartTime(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return {};
    // The command name may hold spaces and parentheses: count from its end.
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
        return {};
    // Skips the parenthesis and the space, so for "812 (a) b) S 1" reading starts at the S.
    std::istringstream fields(line.substr(nameEnd + 2));
    std::string field;
    // A process that was killed stays a zombie until its parent (or, the
    // parent dead too, init) reaps it: it holds nothing any more.
    char state = 0;
    if (!(fields >> state) || state == 'Z' || state == 'X')
        return {};
    fields.seekg(0);
    // Field 3 (state) is the first after the name; the start time is field 22.
    for (int number = 3; number <= 22 && fields >> field; ++number) {
        if (number == 22)
            return field;
    }
    return {};
}

// A process that has ended yields an empty start time, as in "812:", which does not match the
// "812:5500" it stored while it ran. Nor does a later process with the same pid, which has a start
// time of its own.
std::string ownerOf(pid_t pid) {
    return std::to_string(pid) + ":" + processStartTime(pid);
}

bool ownerAlive(const std::string& owner) {
    const std::size_t colon = owner.find(':');
    if (colon == std::string::npos)
        return false;
    pid_t pid = 0;
    for (char digit : owner.substr(0, colon)) {
        // The bound is tested before the next digit is added, so the largest pid that can result
        // is 1000000009, which still fits 32 bits.
        if (digit < '0' || digit > '9' || pid > 100'000'000)
            return false;
        pid = pid * 10 + (digit - '0');
    }
    return pid > 0 && ownerOf(pid) == owner;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

JournalTicket ticketFrom(const SqliteStatement& row) {
    JournalTicket ticket;
    ticket.id = row.integer(0);
    ticket.kind = row.text(1) == "kitchen" ? TicketKind::Kitchen : TicketKind::Task;
    ticket.printer = row.text(2);
    ticket.body = row.text(3);
    ticket.summary = row.text(4);
    ticket.state = stateNamed(row.text(5)).value_or(TicketState::Waiting);
    ticket.attempts = static_cast<int>(row.integer(6));
    ticket.lastError = row.text(7);
    ticket.reprint = row.integer(8) != 0;
    ticket.adopted = row.integer(9) != 0;
    ticket.createdMs = row.integer(10);
    return ticket;
}

std::vector<JournalTicket> ticketsFrom(SqliteStatement& statement) {
    std::vector<JournalTicket> tickets;
    while (statement.step())
        tickets.push_back(ticketFrom(statement));
    return tickets;
}

// Ids 4 and 7 give "(4,7)". They are integers, so they can stand in the SQL text itself; one
// placeholder could not take a list of changing length.
std::string idList(std::span<const std::int64_t> ids) {
    std::string list = "(";
    for (std::int64_t id : ids) {
        if (list.size() > 1)
            list += ',';
        list += std::to_string(id);
    }
    return list + ")";
}

} // namespace

PrintJournal::PrintJournal(Settings settings) : m_settings(std::move(settings)), m_owner(ownerOf(getpid())) {}

void PrintJournal::ensureOpen() {
    // Opened on first use: a web process that never prints for the till (a
    // foreign popup's) never touches the file.
    if (!m_database)
        open();
}

PrintJournal::~PrintJournal() = default;

// Tries the file; if it is damaged and this is the till process, tries once more with a new file
// in its place; otherwise falls back to memory. Afterwards m_database is set, unless the journal
// in memory fails too and its error reaches the caller.
void PrintJournal::open() {
    try {
        openFile();
        return;
    } catch (const SqliteError& error) {
        if (error.damagedFile() && m_settings.tillProcess) {
            // Closed before the renames, so that this connection does not go on using the files
            // moved aside.
            m_database.reset();
            const std::string aside =
                m_settings.path + ".damaged-" + timestamp() + "-" + std::to_string(getpid());
            std::rename(m_settings.path.c_str(), aside.c_str());
            // The log goes along under the matching name, because it may hold commits that are not
            // in the main file yet; the shared-memory index can be rebuilt and is dropped.
            std::rename((m_settings.path + "-wal").c_str(), (aside + "-wal").c_str());
            std::remove((m_settings.path + "-shm").c_str());
            diagnostic("journal", "the print journal " + m_settings.path + " is damaged (" + error.what() +
                                      "); moved it aside to " + aside + " and started a new one");
        } else {
            switchToMemory(error.what());
            return;
        }
    }
    try {
        openFile();
    } catch (const SqliteError& error) {
        switchToMemory(error.what());
    }
}

void PrintJournal::openFile() {
    m_logKeeper.reset();
    m_database = std::make_unique<SqliteDatabase>(m_settings.path);
    m_durableNow = true;
    // WAL with a synchronous commit: each commit is on the disk when it returns,
    // at the cost of one fdatasync of the log, and readers never wait.
    const std::optional<std::string> mode = m_database->queryText("PRAGMA journal_mode=WAL");
    m_database->execute("PRAGMA synchronous=FULL");
    const std::optional<std::string> check = m_database->queryText("PRAGMA quick_check");
    if (check != "ok")
        throw SqliteError(11 /* SQLITE_CORRUPT */, "quick_check: " + check.value_or("no answer"));
    prepareSchema();
    if (m_settings.tillProcess)
        recover();
    purge();
    // Set up last, once the steps above have gone through. In a mode other than WAL there is no
    // log to sync, and addBeforeDisk() then commits durably by itself.
    if (mode == "wal") {
        m_logKeeper = std::make_shared<SqliteLogKeeper>(m_settings.path);
        m_database->onCommit([keeper = m_logKeeper](int logFrames) { return keeper->logHolds(logFrames); });
    }
}

void PrintJournal::prepareSchema() {
    // Read before the schema runs, which sets the version to 2. A new file reports 0 and gets the
    // whole table; one of version 1 needs the column added, as CREATE TABLE IF NOT EXISTS leaves
    // an existing table unchanged.
    const bool versionOne = m_database->queryText("PRAGMA user_version") == "1";
    if (versionOne)
        m_database->execute(addDecidedColumn);
    m_database->execute(schema);
}

// Takes over the waiting and sending tickets of processes that no longer run. One that was
// 'sending' may have reached the paper, so it is marked as a reprint; one that is too old or was
// unconfirmed is held for the cashier, and the rest wait again.
void PrintJournal::recover() {
    SqliteTransaction transaction(*m_database);
    std::vector<std::string> ended;
    {
        SqliteStatement owners(*m_database, "SELECT DISTINCT owner FROM tickets "
                                            "WHERE state IN ('waiting', 'sending') AND owner != ?");
        owners.bind(1, m_owner);
        while (owners.step()) {
            if (!ownerAlive(owners.text(0)))
                ended.push_back(owners.text(0));
        }
    }
    if (ended.empty())
        return;
    const std::int64_t holdBefore =
        nowMs() - std::chrono::duration_cast<std::chrono::milliseconds>(m_settings.holdAfter).count();
    // The right-hand sides see the row as it was, so `state = 'sending'` tests the old state in
    // both places. With holdAfter at one hour, a ticket made five hours ago but decided on ten
    // minutes ago goes by the later time and waits again.
    SqliteStatement adopt(*m_database, R"(
        UPDATE tickets SET
            reprint = reprint OR state = 'sending',
            state = CASE WHEN max(created_ms, decided_ms) < ?1 OR (state = 'sending' AND last_error != '')
                         THEN 'held' ELSE 'waiting' END,
            adopted = 1, owner = ?2, changed_ms = ?3
        WHERE owner = ?4 AND state IN ('waiting', 'sending'))");
    std::int64_t adopted = 0;
    for (const std::string& owner : ended) {
        adopt.bind(1, holdBefore).bind(2, m_owner).bind(3, nowMs()).bind(4, owner).run();
        adopted += m_database->changes();
    }
    transaction.commit();
    const std::optional<std::string> held =
        m_database->queryText("SELECT count(*) FROM tickets WHERE state = 'held'");
    const std::optional<std::string> reprints =
        m_database->queryText("SELECT count(*) FROM tickets WHERE state = 'waiting' AND reprint");
    diagnostic(DiagnosticLevel::Info, "journal",
               "took over " + std::to_string(adopted) + " unprinted tickets of an earlier run (" +
                   reprints.value_or("0") + " to print again as reprints, " + held.value_or("0") +
                   " held for the cashier)");
}

// Drops finished tickets past their keeping time, then, while the bodies exceed maxBytes, the
// oldest finished ones in batches of 64. With 150 finished tickets and a bound that stays
// exceeded, the passes delete 64, 64 and 22, and the fourth finds none and gives up. Unprinted
// tickets are not deleted for space.
void PrintJournal::purge() {
    const std::int64_t keepAfter =
        nowMs() - std::chrono::duration_cast<std::chrono::milliseconds>(m_settings.keepFinished).count();
    SqliteStatement old(*m_database, "DELETE FROM tickets WHERE state IN " + std::string(finishedStates) +
                                         " AND changed_ms < ?");
    old.bind(1, keepAfter).run();
    for (;;) {
        const std::int64_t bytes = std::stoll(
            m_database->queryText("SELECT coalesce(sum(length(body)), 0) FROM tickets").value_or("0"));
        if (bytes <= m_settings.maxBytes) {
            m_fullProblem.clear();
            return;
        }
        m_database->execute("DELETE FROM tickets WHERE id IN (SELECT id FROM tickets WHERE state IN " +
                            std::string(finishedStates) + " ORDER BY id LIMIT 64)");
        if (m_database->changes() == 0) {
            if (m_fullProblem.empty()) {
                m_fullProblem =
                    "the print journal holds " + std::to_string(bytes) +
                    " bytes of unprinted tickets, more than its bound; new tickets are still kept";
                diagnostic("journal", m_fullProblem);
            }
            return;
        }
        m_fullProblem.clear();
    }
}

// Replaces the file by a database in memory and carries the unfinished tickets over with their
// ids, so that ids already handed out still name them. m_problem is set from then on, which keeps
// write() from trying a second switch.
void PrintJournal::switchToMemory(const std::string& why) {
    auto memory = std::make_unique<SqliteDatabase>(":memory:");
    memory->execute(schema);
    if (m_database) {
        // The disk refuses writes, not reads: what waits keeps waiting.
        try {
            // Code 0 stands for no SQLite failure: it leaves the copying without a diagnostic when
            // the file never got its table.
            if (!m_database->queryText("SELECT name FROM sqlite_master WHERE name = 'tickets'"))
                throw SqliteError(0, "no tickets yet");
            SqliteStatement unfinished(*m_database, "SELECT " + std::string(ticketColumns) +
                                                        ", owner FROM tickets WHERE state NOT IN " +
                                                        std::string(finishedStates));
            SqliteStatement insert(*memory,
                                   "INSERT INTO tickets(id, kind, printer, body, summary, state, attempts, "
                                   "last_error, reprint, adopted, created_ms, owner, changed_ms) "
                                   "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            while (unfinished.step()) {
                for (int column = 0; column < 12; ++column) {
                    // These are id, attempts, reprint, adopted and created_ms; the rest, with the
                    // owner last, is copied as text. Columns count from 0 and placeholders from 1.
                    if (column == 0 || column == 6 || column == 8 || column == 9 || column == 10)
                        insert.bind(column + 1, unfinished.integer(column));
                    else
                        insert.bind(column + 1, unfinished.text(column));
                }
                insert.bind(13, nowMs()).run();
            }
        } catch (const SqliteError& error) {
            if (error.code() != 0)
                diagnostic("journal",
                           std::string("could not carry the waiting tickets over: ") + error.what());
        }
    }
    m_database = std::move(memory);
    m_logKeeper.reset();
    m_durableNow = true;
    m_problem = "cannot write the print journal " + m_settings.path + " (" + why +
                "): tickets still print, but do not survive a crash until the till is restarted";
    diagnostic("journal", m_problem);
}

// Chooses whether the next commits wait for the disk. SQLite does not allow this change inside a
// transaction, so the call has to come before one begins. In WAL mode, NORMAL may lose the latest
// commits in a power cut but does not damage the journal.
void PrintJournal::durable(bool now) {
    if (now == m_durableNow)
        return;
    m_database->execute(now ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    m_durableNow = now;
}

// Runs a change and, if the disk fails or the file proves damaged, runs it once more on the
// journal in memory. The work must therefore be repeatable from its start and take its statements
// from m_database each time. The caller holds m_mutex, as the database may be exchanged here.
template <typename Work>
auto PrintJournal::write(Work work) {
    try {
        return work();
    } catch (const SqliteError& error) {
        // A file found damaged only now cannot be trusted for more writes
        // either: the till goes on with the journal in memory.
        if ((!error.diskProblem() && !error.damagedFile()) || !m_problem.empty())
            throw;
        switchToMemory(error.what());
        return work();
    }
}

std::vector<std::int64_t> PrintJournal::insert(std::span<const NewTicket> tickets) {
    std::vector<std::int64_t> added;
    SqliteDatabase::Reused insert =
        m_database->reuse("INSERT INTO tickets(kind, printer, body, summary, state, attempts, owner, "
                          "created_ms, changed_ms) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const std::int64_t now = nowMs();
    for (const NewTicket& ticket : tickets) {
        // A sendNow ticket gets the state and the attempt count that claim() would give it.
        insert->bind(1, kindName(ticket.kind))
            .bind(2, ticket.printer)
            .bindBlob(3, ticket.body)
            .bind(4, ticket.summary)
            .bind(5, ticket.sendNow ? "sending" : "waiting")
            .bind(6, ticket.sendNow ? 1 : 0)
            .bind(7, m_owner)
            .bind(8, now)
            .bind(9, now)
            .run();
        added.push_back(m_database->lastInsertId());
    }
    return added;
}

void PrintJournal::purgeNowAndThen(std::size_t added) {
    m_addsSincePurge += static_cast<int>(added);
    if (m_addsSincePurge >= 100) {
        // Starts from 0 again: two batches of 60 make 120 and cause a purge, and the extra 20 are
        // not carried on.
        m_addsSincePurge = 0;
        write([&] { purge(); });
    }
}

// The ids are returned only after the commit, which in the file means after it has reached the
// disk. The tickets go in together or not at all.
std::vector<std::int64_t> PrintJournal::add(std::span<const NewTicket> tickets) {
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    std::vector<std::int64_t> ids = write([&] {
        durable(true);
        SqliteTransaction transaction(*m_database);
        std::vector<std::int64_t> added = insert(tickets);
        transaction.commit();
        return added;
    });
    purgeNowAndThen(tickets.size());
    return ids;
}

// Like add(), but with a log keeper the commit itself does not wait for the disk. The caller gets
// a DiskWait instead, whose wait() returns when the keeper has an answer for this commit.
PrintJournal::Added PrintJournal::addBeforeDisk(std::span<const NewTicket> tickets) {
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    Added added;
    if (m_logKeeper)
        m_logKeeper->expectCommit();
    added.ids = write([&] {
        // Without a keeper (a journal in memory) there is no disk to wait for.
        durable(!m_logKeeper);
        SqliteTransaction transaction(*m_database);
        std::vector<std::int64_t> ids = insert(tickets);
        transaction.commit();
        return ids;
    });
    // Numbered after the commit was written: the keeper's next sync covers it.
    if (m_logKeeper)
        added.onDisk = DiskWait(*this, m_logKeeper, m_logKeeper->committed());
    purgeNowAndThen(tickets.size());
    return added;
}

PrintJournal::DiskWait::DiskWait(PrintJournal& journal, std::shared_ptr<SqliteLogKeeper> keeper,
                                 std::uint64_t commit)
    : m_journal(&journal), m_keeper(std::move(keeper)), m_commit(commit) {}

PrintJournal::DiskWait::DiskWait(DiskWait&& other) noexcept
    : m_journal(std::exchange(other.m_journal, nullptr)), m_keeper(std::move(other.m_keeper)),
      m_commit(other.m_commit) {}

PrintJournal::DiskWait& PrintJournal::DiskWait::operator=(DiskWait&& other) noexcept {
    if (this != &other) {
        try {
            wait();
        } catch (const std::exception&) {
            // As in the destructor.
        }
        m_journal = std::exchange(other.m_journal, nullptr);
        m_keeper = std::move(other.m_keeper);
        m_commit = other.m_commit;
    }
    return *this;
}

PrintJournal::DiskWait::~DiskWait() {
    try {
        wait();
    } catch (const std::exception& error) {
        // The journal could not even go on in memory; the caller is on its
        // way out with an error of its own.
        diagnostic("journal", std::string("while waiting for the disk: ") + error.what());
    }
}

void PrintJournal::DiskWait::wait() {
    // Emptied first, so that a second call, or the destructor after a wait(), returns at once. The
    // local shared_ptr keeps the keeper alive even if another thread switches the journal to
    // memory meanwhile.
    PrintJournal* journal = std::exchange(m_journal, nullptr);
    const std::shared_ptr<SqliteLogKeeper> keeper = std::move(m_keeper);
    if (!journal || !keeper)
        return;
    // A failed sync leads to diskRefused(), which locks m_mutex, so wait() belongs outside that
    // lock. The journal has to outlive its waits, as they hold a plain pointer to it.
    const std::string error = keeper->waitOnDisk(m_commit);
    if (!error.empty())
        journal->diskRefused(*keeper, error);
}

void PrintJournal::diskRefused(const SqliteLogKeeper& keeper, const std::string& why) {
    const std::lock_guard lock(m_mutex);
    // Once for the file: the first waiter to hear of it moves the journal.
    if (m_logKeeper.get() == &keeper && m_problem.empty())
        switchToMemory(why);
}

// Condition and change are one statement, so if two processes claim the same ticket, one gets true
// and the other false. The commit is durable because a crash during sending must leave 'sending'
// behind: recover() then knows that the ticket may have printed.
bool PrintJournal::claim(std::int64_t id) {
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    return write([&] {
        durable(true);
        SqliteStatement update(*m_database,
                               "UPDATE tickets SET state = 'sending', owner = ?, attempts = attempts + 1, "
                               "last_error = '', changed_ms = ? WHERE id = ? AND state = 'waiting'");
        update.bind(1, m_owner).bind(2, nowMs()).bind(3, id).run();
        return m_database->changes() == 1;
    });
}

void PrintJournal::finish(std::int64_t id, TicketState outcome) {
    if (outcome != TicketState::Printed && outcome != TicketState::Sent)
        throw std::invalid_argument("a ticket finishes printed or sent");
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    write([&] {
        // No sync is needed here: if a power cut loses this commit, the ticket is still 'sending'
        // and recover() treats it as one that may have printed.
        durable(false);
        SqliteDatabase::Reused update =
            m_database->reuse("UPDATE tickets SET state = ?, last_error = '', changed_ms = ? WHERE id = ? "
                              "AND state = 'sending'");
        update->bind(1, stateName(outcome)).bind(2, nowMs()).bind(3, id).run();
    });
}

// Puts a ticket back in line after a failed attempt. A reprint mark set earlier stays, even if
// this attempt never began sending, and attempts keeps the count from claim().
void PrintJournal::giveBack(std::int64_t id, std::string_view error, bool begunSending) {
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    write([&] {
        durable(false);
        SqliteStatement update(
            *m_database, "UPDATE tickets SET state = 'waiting', last_error = ?, reprint = reprint OR ?, "
                         "changed_ms = ? WHERE id = ? AND state = 'sending'");
        update.bind(1, error).bind(2, begunSending ? 1 : 0).bind(3, nowMs()).bind(4, id).run();
    });
}

// The state stays 'sending'; it is the nonempty last_error that marks the ticket as unconfirmed,
// so an empty condition would leave it looking like one still underway.
void PrintJournal::noteUnconfirmed(std::int64_t id, std::string_view condition) {
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    write([&] {
        durable(false);
        SqliteStatement update(*m_database, "UPDATE tickets SET last_error = ?, changed_ms = ? "
                                            "WHERE id = ? AND state = 'sending'");
        update.bind(1, condition).bind(2, nowMs()).bind(3, id).run();
    });
}

void PrintJournal::confirmUnconfirmed(const std::string& printer) {
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    write([&] {
        durable(false);
        SqliteStatement update(*m_database,
                               "UPDATE tickets SET state = 'printed', last_error = '', changed_ms = ? "
                               "WHERE printer = ? AND state = 'sending' AND owner = ? AND last_error != ''");
        update.bind(1, nowMs()).bind(2, printer).bind(3, m_owner).run();
    });
}

// Unlike confirming, this keeps last_error, so the held ticket still says what was noted about it.
void PrintJournal::holdUnconfirmed(const std::string& printer) {
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    write([&] {
        durable(false);
        SqliteStatement update(*m_database,
                               "UPDATE tickets SET state = 'held', changed_ms = ? WHERE printer = ? "
                               "AND state = 'sending' AND owner = ? AND last_error != ''");
        update.bind(1, nowMs()).bind(2, printer).bind(3, m_owner).run();
    });
}

// One UPDATE for the whole list, which passes over tickets whose state does not meet the
// condition. `set` and `condition` become part of the SQL and are fixed texts from this file;
// `bind` fills the placeholders in them.
template <typename Bind>
void PrintJournal::updateTickets(std::span<const std::int64_t> ids, bool durableNow, std::string_view set,
                                 std::string_view condition, Bind bind) {
    if (ids.empty())
        return;
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    write([&] {
        durable(durableNow);
        SqliteStatement update(*m_database, "UPDATE tickets SET " + std::string(set) + " WHERE id IN " +
                                                idList(ids) + " AND " + std::string(condition));
        bind(update);
        update.run();
    });
}

void PrintJournal::confirmPrinted(std::span<const std::int64_t> ids) {
    updateTickets(ids, false, "state = 'printed', last_error = '', changed_ms = ?",
                  "state IN ('sending', 'sent')", [&](SqliteStatement& update) { update.bind(1, nowMs()); });
}

void PrintJournal::holdUnconfirmedTickets(std::span<const std::int64_t> ids, std::string_view why) {
    updateTickets(ids, false, "state = 'held', last_error = ?, changed_ms = ?",
                  "state IN ('sending', 'sent')",
                  [&](SqliteStatement& update) { update.bind(1, why).bind(2, nowMs()); });
}

template <typename Bind>
std::vector<JournalTicket> PrintJournal::selectTickets(std::string_view condition, Bind bind) {
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    SqliteStatement select(*m_database, "SELECT " + std::string(ticketColumns) + " FROM tickets WHERE " +
                                            std::string(condition) + " ORDER BY id");
    bind(select);
    return ticketsFrom(select);
}

std::optional<JournalTicket> PrintJournal::ticket(std::int64_t id) {
    std::vector<JournalTicket> found = selectTickets("id = ?", [&](SqliteStatement& s) { s.bind(1, id); });
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<JournalTicket> PrintJournal::waitingToSend(const std::optional<std::string>& printer) {
    // An unbound ?1 is NULL, which lets tickets of any printer through. Kitchen items that are not
    // adopted are left to kitchenList().
    return selectTickets("state = 'waiting' AND (kind = 'task' OR adopted) AND (?1 IS NULL OR printer = ?1)",
                         [&](SqliteStatement& s) {
                             if (printer)
                                 s.bind(1, *printer);
                         });
}

// Has to keep the same condition as waitingToSend(), so that a yes here means there is a ticket to
// fetch there.
bool PrintJournal::hasWaitingToSend(const std::string& printer) {
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    SqliteDatabase::Reused select =
        m_database->reuse("SELECT EXISTS(SELECT 1 FROM tickets WHERE state = "
                          "'waiting' AND (kind = 'task' OR adopted) AND printer = ?)");
    select->bind(1, printer);
    return select->step() && select->integer(0) != 0;
}

std::vector<JournalTicket> PrintJournal::kitchenList() {
    return selectTickets("state = 'waiting' AND kind = 'kitchen' AND NOT adopted AND owner = ?",
                         [&](SqliteStatement& s) { s.bind(1, m_owner); });
}

std::vector<std::string> PrintJournal::selectPrinters(std::string_view sql) {
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    SqliteStatement select(*m_database, sql);
    std::vector<std::string> printers;
    while (select.step())
        printers.push_back(select.text(0));
    return printers;
}

std::vector<std::string> PrintJournal::printersWaiting() {
    // Printers come in the order of their oldest waiting ticket: with ticket 4 for B, 5 for A and
    // 6 for B the list is B, A.
    return selectPrinters("SELECT printer FROM tickets WHERE state = 'waiting' AND "
                          "(kind = 'task' OR adopted) GROUP BY printer ORDER BY min(id)");
}

std::vector<std::string> PrintJournal::printersUnprinted() {
    return selectPrinters("SELECT printer FROM tickets WHERE state IN ('waiting', 'sending', "
                          "'held') GROUP BY printer ORDER BY min(id)");
}

int PrintJournal::unprintedCount(const std::string& printer) {
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    SqliteStatement select(*m_database, "SELECT count(*) FROM tickets WHERE printer = ? AND "
                                        "state IN ('waiting', 'sending', 'held')");
    select.bind(1, printer);
    select.step();
    return static_cast<int>(select.integer(0));
}

std::vector<JournalTicket> PrintJournal::undecided(const std::string& printer) {
    return selectTickets("printer = ? AND (state = 'held' OR (state = 'sending' AND last_error != ''))",
                         [&](SqliteStatement& s) { s.bind(1, printer); });
}

// decided_ms renews the ticket's age, so that recover() does not hold it for being old. The plain
// ? takes number 1, and ?2 serves both times. adopted moves a kitchen item from kitchenList() to
// waitingToSend().
void PrintJournal::reprint(std::span<const std::int64_t> ids) {
    // A kitchen item printed again goes to the address it was printed on.
    updateTickets(ids, true,
                  "state = 'waiting', reprint = 1, adopted = 1, owner = ?, changed_ms = ?2, decided_ms = ?2",
                  printableAgain, [&](SqliteStatement& update) { update.bind(1, m_owner).bind(2, nowMs()); });
}

// A ticket that is 'sending' without a last_error is passed over, as it may be on its way to the
// printer. printableAgain leaves out 'discarded', so reprint() does not bring such a ticket back.
void PrintJournal::discard(std::span<const std::int64_t> ids) {
    updateTickets(ids, true, "state = 'discarded', changed_ms = ?",
                  "(state IN ('waiting', 'held') OR (state = 'sending' AND last_error != ''))",
                  [&](SqliteStatement& update) { update.bind(1, nowMs()); });
}

// The owner is left as it is; if that process has ended, the next recover() takes the ticket over.
void PrintJournal::reprintKeepingOwner(std::span<const std::int64_t> ids) {
    updateTickets(ids, true, "state = 'waiting', reprint = 1, adopted = 1, changed_ms = ?1, decided_ms = ?1",
                  printableAgain, [&](SqliteStatement& update) { update.bind(1, nowMs()); });
}

// False for an unknown id as well as for an owner that has ended.
bool PrintJournal::ownerRunning(std::int64_t id) {
    const std::lock_guard lock(m_mutex);
    ensureOpen();
    SqliteStatement select(*m_database, "SELECT owner FROM tickets WHERE id = ?");
    select.bind(1, id);
    return select.step() && ownerAlive(select.text(0));
}

std::vector<JournalTicket> PrintJournal::unprinted() {
    return selectTickets("state IN ('waiting', 'sending', 'held')", [](SqliteStatement&) {});
}

std::vector<std::string> PrintJournal::knownPrinters() {
    return selectPrinters("SELECT DISTINCT printer FROM tickets ORDER BY printer");
}

// Does not open the journal, so the answer is empty before first use. A switch to memory is
// reported ahead of a journal over its bound.
std::string PrintJournal::problem() const {
    const std::lock_guard lock(m_mutex);
    return m_problem.empty() ? m_fullProblem : m_problem;
}

} // namespace kovra
