// A till killed at any moment must leave a journal that keeps every ticket it
// confirmed, in the state it confirmed, and that the next process takes over:
// kovra_journal_writer writes tickets until it is SIGKILLed after a random
// delay, round after round on the same file, and after each kill the file is
// checked against what the writer said and then opened by a PrintJournal.
#include "platform/storage/SqliteDatabase.h"
#include "tests/fixtures/TestPaths.h"
#include "till/print-tasks/PrintJournal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kovra {
namespace {

constexpr int rounds = 300;
constexpr int longestDelayMs = 40;

// What the writer said before it was killed: promises the file must keep.
struct WriterReport {
    std::set<std::int64_t> added;
    // Tickets it reported printed or sent; neither is ever undone.
    std::map<std::int64_t, std::string> finished;

    // Only whole lines count: the kill may cut the last one short.
    void read(const std::string& output) {
        std::size_t start = 0;
        for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
            std::istringstream line(output.substr(start, end - start));
            std::string word;
            line >> word;
            if (word == "added") {
                for (std::int64_t id; line >> id;)
                    added.insert(id);
            } else if (word == "finished") {
                std::int64_t id = 0;
                std::string state;
                line >> id >> state;
                if (state == "printed" || state == "sent")
                    finished[id] = state;
            }
        }
    }
};

struct Row {
    std::string state;
    bool reprint = false;
};

std::map<std::int64_t, Row> rowsOf(SqliteDatabase& database) {
    std::map<std::int64_t, Row> rows;
    // A writer killed while it made the file left no table, and no ticket.
    if (database.queryText("SELECT count(*) FROM sqlite_master WHERE name = 'tickets'") != "1")
        return rows;
    SqliteStatement select(database, "SELECT id, state, reprint FROM tickets");
    while (select.step())
        rows[select.integer(0)] = {select.text(1), select.integer(2) != 0};
    return rows;
}

// The file as the kill left it, before any journal has recovered it; the ids
// it holds in "sending".
std::vector<std::int64_t> checkFileAfterKill(const std::string& path, const WriterReport& report,
                                             std::string& problems) {
    SqliteDatabase database(path);
    const std::string integrity = database.queryText("PRAGMA integrity_check").value_or("no answer");
    if (integrity != "ok")
        problems += "integrity_check: " + integrity + "\n";
    const std::map<std::int64_t, Row> rows = rowsOf(database);
    std::vector<std::int64_t> sending;
    for (const auto& [id, row] : rows) {
        if (!stateNamed(row.state))
            problems += "ticket " + std::to_string(id) + " in state \"" + row.state + "\"\n";
        if (row.state == "sending")
            sending.push_back(id);
    }
    for (std::int64_t id : report.added) {
        if (!rows.contains(id))
            problems += "ticket " + std::to_string(id) + " was added but is gone\n";
    }
    for (const auto& [id, state] : report.finished) {
        const auto row = rows.find(id);
        if (row == rows.end() || row->second.state != state)
            problems += "ticket " + std::to_string(id) + " was reported " + state + " but is " +
                        (row == rows.end() ? std::string("gone") : row->second.state) + "\n";
    }
    return sending;
}

// Opening a journal takes over what the dead writer left: nothing stays
// "sending", and what was being sent goes out again as a reprint.
void checkTakenOver(const std::string& path, const std::vector<std::int64_t>& wasSending,
                    std::string& problems) {
    {
        PrintJournal::Settings settings;
        settings.path = path;
        PrintJournal journal(settings);
        journal.waitingToSend();
        if (!journal.problem().empty())
            problems += "journal problem: " + journal.problem() + "\n";
        for (std::int64_t id : wasSending) {
            const std::optional<JournalTicket> ticket = journal.ticket(id);
            if (!ticket || ticket->state != TicketState::Waiting || !ticket->reprint || !ticket->adopted)
                problems += "ticket " + std::to_string(id) + " cut off while being sent was not taken over\n";
        }
    }
    SqliteDatabase database(path);
    const std::string stillSending =
        database.queryText("SELECT count(*) FROM tickets WHERE state = 'sending'").value_or("?");
    if (stillSending != "0")
        problems += stillSending + " tickets still sending for a writer that is dead\n";
}

// The writer, with its standard output on a pipe that the test reads while it
// runs, so that the kill can wait for the journal to be open.
class WriterProcess {
public:
    WriterProcess(const std::string& journalPath, unsigned int seed) {
        // Made before the fork: the child of a threaded test may only exec.
        std::vector<std::string> arguments = {KOVRA_JOURNAL_WRITER, journalPath, std::to_string(seed)};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        m_output = fds[0];
    }
    ~WriterProcess() { killAndReap(); }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    bool started() const { return m_pid > 0; }

    // Reads until `line` came as a whole line; false when the writer ended first.
    bool waitForLine(const std::string& line) {
        for (;;) {
            if (m_text.starts_with(line + "\n") || m_text.find("\n" + line + "\n") != std::string::npos)
                return true;
            if (!readSome())
                return false;
        }
    }

    // SIGKILL; then everything the writer wrote, and how it ended.
    std::string killAndReap() {
        if (m_pid <= 0)
            return m_text;
        kill(m_pid, SIGKILL);
        while (readSome()) {
        }
        close(m_output);
        while (waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return m_text;
    }

    bool killedBySigkill() const { return WIFSIGNALED(m_status) && WTERMSIG(m_status) == SIGKILL; }

private:
    bool readSome() {
        char buffer[4096];
        for (;;) {
            const ssize_t count = read(m_output, buffer, sizeof buffer);
            if (count > 0) {
                m_text.append(buffer, static_cast<std::size_t>(count));
                return true;
            }
            if (count == 0 || errno != EINTR)
                return false;
        }
    }

    pid_t m_pid = -1;
    int m_output = -1;
    int m_status = 0;
    std::string m_text;
};

unsigned int chosenSeed() {
    if (const char* given = std::getenv("KOVRA_JOURNAL_CRASH_SEED"))
        return static_cast<unsigned int>(std::strtoul(given, nullptr, 10));
    return std::random_device()();
}

TEST(PrintJournalCrashTest, KeepsEveryConfirmedTicketThroughRepeatedKills) {
    const unsigned int seed = chosenSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (set KOVRA_JOURNAL_CRASH_SEED to repeat)");
    std::mt19937 random(seed);
    // A kill leaves the page cache as it was, so what the test checks does
    // not depend on the disk; memory spares each round its fsyncs.
    test::TemporaryDirectory directory(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
    const std::string path = directory.file("print-journal.db");

    WriterReport report;
    int roundsCutInStartUp = 0;
    int roundsCutWhileSending = 0;
    for (int round = 1; round <= rounds; ++round) {
        WriterProcess writer(path, static_cast<unsigned int>(random()));
        ASSERT_TRUE(writer.started()) << "cannot start " << KOVRA_JOURNAL_WRITER;
        // Mostly the kill falls among adds and claims; every fourth round it
        // falls in the start-up, while the journal takes over the last round's
        // tickets.
        const bool cutInStartUp = std::uniform_int_distribution(0, 3)(random) == 0;
        if (!cutInStartUp) {
            ASSERT_TRUE(writer.waitForLine("opened")) << "round " << round << ":\n" << writer.killAndReap();
        }
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution(0, longestDelayMs)(random)));
        const std::string output = writer.killAndReap();
        ASSERT_TRUE(writer.killedBySigkill()) << "round " << round << ": the writer ended by itself:\n"
                                              << output;
        report.read(output);

        std::string problems;
        const std::vector<std::int64_t> wasSending = checkFileAfterKill(path, report, problems);
        checkTakenOver(path, wasSending, problems);
        ASSERT_EQ(problems, "") << "round " << round;
        roundsCutInStartUp += output.find("opened\n") == std::string::npos ? 1 : 0;
        roundsCutWhileSending += wasSending.empty() ? 0 : 1;
    }

    ASSERT_FALSE(report.added.empty()) << "the writer never got to add a ticket";
    std::cout << "[ journal  ] " << rounds << " rounds killed with SIGKILL (" << roundsCutInStartUp
              << " before the journal was open, " << roundsCutWhileSending
              << " while a ticket was being sent), " << report.added.size() << " tickets added, "
              << report.finished.size() << " reported printed or sent, seed " << seed << std::endl;
}

} // namespace
} // namespace kovra
