#pragma once

#include "platform/system/UniqueFd.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace kovra {

class SqliteDatabase;

// Keeps the write-ahead log of one SQLite file (WAL mode) on a thread of its
// own, so that its writer's thread waits for the disk as little as possible:
//
// - A commit made with synchronous=NORMAL is written to the log but not yet
//   on the disk. committed() numbers it and the thread brings it there (one
//   fdatasync of the log covers every commit written before it began) while
//   the writer goes on; waitOnDisk() returns once it is there.
// - A log that has grown past its working size is checkpointed here, off the
//   writer's thread, and started over from its beginning. So the log stays a
//   file of a fixed size whose blocks are rewritten in place: a sync then
//   costs the disk one flush, where a log that grows costs it the file's
//   metadata too (about twice as long on ext4).
//
// The writer's connection hands its commits to logHolds() (onCommit) and so
// no longer checkpoints by itself.
class SqliteLogKeeper {
public:
    // At most this many frames between two checkpoints; the log file is made
    // that large at once (a fresh log would grow, commit after commit).
    static constexpr int workingFrames = 256;
    static constexpr int fallenBehindFrames = 3 * workingFrames;

    // `databasePath`: a database in WAL mode that a connection of this
    // process keeps open (so its log file stays the same file).
    explicit SqliteLogKeeper(std::string databasePath);
    ~SqliteLogKeeper();
    SqliteLogKeeper(const SqliteLogKeeper&) = delete;
    SqliteLogKeeper& operator=(const SqliteLogKeeper&) = delete;

    // A commit made without waiting for the disk is about to be written:
    // the thread gets up now (a sleeping thread takes tens of microseconds to
    // run again) and looks out for it for a moment, so that its sync begins
    // as soon as the commit is written.
    void expectCommit();
    // A commit made without waiting for the disk has been written to the
    // log; its number, for waitOnDisk().
    std::uint64_t committed();
    // Blocks until commit `number` is on the disk. Empty when it is; otherwise
    // why not (the disk refused: then no later commit gets there either).
    std::string waitOnDisk(std::uint64_t number);
    // The log holds this many frames after a commit of the writer. True when
    // the thread has fallen behind a writer that commits faster than it
    // checkpoints: the writer's connection then checkpoints at once itself,
    // as SQLite would, so that the log stays bounded.
    bool logHolds(int frames);

private:
    void run();
    void lookOutForCommit(std::unique_lock<std::mutex>& lock);
    void syncLog(std::unique_lock<std::mutex>& lock);
    void checkpoint();
    void reserveLog();
    // The first write after a complete checkpoint starts the log over and
    // syncs its new header: one write that changes nothing takes that here.
    void startLogOver();

    std::string m_path;
    std::unique_ptr<SqliteDatabase> m_database; // the thread's own connection
    UniqueFd m_logFile;                         // for fdatasync

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Both also read unlocked, by a thread looking out for the other's step.
    std::atomic<std::uint64_t> m_committed = 0;
    std::atomic<std::uint64_t> m_onDisk = 0;
    std::string m_error;
    bool m_checkpointDue = false;
    bool m_commitExpected = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace kovra
