#include "platform/storage/SqliteLogKeeper.h"

#include "platform/storage/SqliteDatabase.h"
#include "platform/system/Diagnostics.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra {

namespace {

constexpr std::int64_t logHeaderBytes = 32;
constexpr std::int64_t frameHeaderBytes = 24;

std::int64_t fileSize(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_size : 0;
}

} // namespace

SqliteLogKeeper::SqliteLogKeeper(std::string databasePath)
    : m_path(std::move(databasePath)), m_database(std::make_unique<SqliteDatabase>(m_path)) {
    // Its checkpoints sync the log before and the database after copying;
    // its own commits change nothing and need no sync of their own.
    m_database->execute("PRAGMA synchronous=NORMAL");
    m_database->execute("PRAGMA wal_autocheckpoint=0");
    try {
        reserveLog();
    } catch (const SqliteError& error) {
        // The log then grows as it would have; the writer finds out whether
        // the disk takes its commits.
        diagnostic("sqlite", "could not make the log of " + m_path + " its working size: " + error.what());
    }
    m_thread = std::thread([this] { run(); });
}

SqliteLogKeeper::~SqliteLogKeeper() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SqliteLogKeeper::expectCommit() {
    {
        const std::lock_guard lock(m_mutex);
        m_commitExpected = true;
    }
    m_changed.notify_all();
}

std::uint64_t SqliteLogKeeper::committed() {
    std::uint64_t number = 0;
    {
        const std::lock_guard lock(m_mutex);
        number = ++m_committed;
    }
    m_changed.notify_all();
    return number;
}

std::string SqliteLogKeeper::waitOnDisk(std::uint64_t number) {
    // A sync on its way ends within a few hundred microseconds: the writer
    // looks out for it rather than sleeping, which would add the time a
    // sleeping thread takes to run again.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(500);
    while (m_onDisk.load() < number && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_onDisk >= number || !m_error.empty(); });
    return m_onDisk >= number ? std::string() : m_error;
}

bool SqliteLogKeeper::logHolds(int frames) {
    if (frames < workingFrames)
        return false;
    {
        const std::lock_guard lock(m_mutex);
        m_checkpointDue = true;
    }
    m_changed.notify_all();
    return frames >= fallenBehindFrames;
}

void SqliteLogKeeper::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] {
            return m_stopping || m_checkpointDue || m_commitExpected ||
                   (m_onDisk < m_committed && m_error.empty());
        });
        // Syncs first: a writer waits for them. Those asked for before the
        // end are still made.
        if (m_onDisk < m_committed && m_error.empty()) {
            m_commitExpected = false;
            syncLog(lock);
            continue;
        }
        if (m_commitExpected) {
            lookOutForCommit(lock);
            continue;
        }
        if (m_stopping)
            return;
        m_checkpointDue = false;
        lock.unlock();
        checkpoint();
        lock.lock();
    }
}

void SqliteLogKeeper::lookOutForCommit(std::unique_lock<std::mutex>& lock) {
    m_commitExpected = false;
    const std::uint64_t seen = m_committed;
    lock.unlock();
    // Longer than a commit takes to write; a commit that does not come (its
    // writer failed) costs no more than this.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
    while (m_committed.load() == seen && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    lock.lock();
}

void SqliteLogKeeper::syncLog(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t covered = m_committed;
    lock.unlock();
    // The log is one file for as long as a connection keeps the database
    // open: SQLite removes it only when the last one closes.
    if (!m_logFile.valid())
        m_logFile = UniqueFd(open((m_path + "-wal").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    const bool synced = m_logFile.valid() && fdatasync(m_logFile.get()) == 0;
    const std::string error = synced ? std::string() : std::string(std::strerror(errno));
    lock.lock();
    if (synced) {
        m_onDisk = covered;
    } else {
        // After a failed sync the kernel may have dropped the pages it
        // could not write: nothing written before can be trusted to be there.
        m_error = "cannot bring the log of " + m_path + " to the disk: " + error;
    }
    m_changed.notify_all();
}

void SqliteLogKeeper::checkpoint() {
    try {
        SqliteStatement checkpoint(*m_database, "PRAGMA wal_checkpoint(PASSIVE)");
        if (!checkpoint.step())
            return;
        const bool whole = checkpoint.integer(0) == 0 && checkpoint.integer(1) == checkpoint.integer(2);
        checkpoint.step();
        // A reader still on older frames keeps the log from starting over:
        // the next commit past the working size tries again.
        if (whole)
            startLogOver();
    } catch (const SqliteError& error) {
        diagnostic("sqlite", std::string("checkpoint of ") + m_path + " failed: " + error.what());
    }
}

void SqliteLogKeeper::startLogOver() {
    SqliteTransaction transaction(*m_database);
    const std::string version = m_database->queryText("PRAGMA user_version").value_or("0");
    m_database->execute("PRAGMA user_version = " + std::to_string(std::stoll(version)));
    transaction.commit();
}

void SqliteLogKeeper::reserveLog() {
    const std::string logPath = m_path + "-wal";
    const std::int64_t pageBytes = std::stoll(m_database->queryText("PRAGMA page_size").value_or("4096"));
    // With room for the frames that come while a checkpoint is on its way.
    const std::int64_t wanted =
        logHeaderBytes + (workingFrames + workingFrames / 4) * (pageBytes + frameHeaderBytes);
    if (fileSize(logPath) >= wanted)
        return;
    // Commits that change nothing, one frame each, until the file is large
    // enough; then the log starts over at its beginning, in blocks the file
    // already has.
    for (int frames = 0; frames < 4 * workingFrames && fileSize(logPath) < wanted; ++frames)
        startLogOver();
    checkpoint();
}

} // namespace kovra
