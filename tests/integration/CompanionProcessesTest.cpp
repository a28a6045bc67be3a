// The Node.js service and the updater, started for real: stand-in ./node and
// ./Fetchwell scripts in a temporary current directory record how they were
// started.
#include "till/peripherals/NodeService.h"
#include "till/peripherals/UpdaterLauncher.h"

#include "tests/fixtures/RecordingMessageBox.h"
#include "tests/fixtures/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kovra {
namespace {

namespace fs = std::filesystem;

// Appends one line per start, such as "1234|node-service/Main.js". exec replaces the shell with
// sleep under the same pid, so the logged pid stays that of the running process.
constexpr const char* kNodeStandIn = "#!/bin/sh\n"
                                     "printf '%s|%s\\n' \"$$\" \"$*\" >> node.log\n"
                                     "exec sleep 60\n";

// Writes a first line such as "local 1234 1" (where, pid, argument count), then each argument in
// brackets on its own line. The log is written under another name and renamed, so a test that sees
// fetchwell.log sees it complete.
std::string fetchwellStandIn(const std::string& where) {
    return "#!/bin/sh\n"
           "{ echo '" +
           where +
           "' $$ \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > fetchwell.tmp\n"
           "mv fetchwell.tmp fetchwell.log\n";
}

// Polls every 20 ms for up to 10 seconds. The last check after the deadline catches a condition
// that came true during the final sleep.
bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// A file that cannot be opened reads as empty text, so a log not yet written looks like one
// without lines.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// A process that ended and was reaped has no /proc entry; a zombie still has one.
bool goneAndReaped(pid_t pid) {
    return !fs::exists("/proc/" + std::to_string(pid));
}

// The state letter follows the process name, as in "1234 (sleep) S 1 ...". The name may itself
// hold spaces and parentheses, hence the search for the last ')'. A process that is gone gives
// '?'.
char processState(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto afterName = stat.rfind(')');
    return afterName == std::string::npos || afterName + 2 >= stat.size() ? '?' : stat[afterName + 2];
}

// The fields after the name are state, parent, group and session: "S 1 1234 1234" gives 1234. The
// process must still exist when this is called.
pid_t sessionOf(pid_t pid) {
    std::istringstream fields(readFile("/proc/" + std::to_string(pid) + "/stat")
                                  .substr(readFile("/proc/" + std::to_string(pid) + "/stat").rfind(')') + 2));
    char state = 0;
    pid_t parent = 0;
    pid_t group = 0;
    pid_t session = 0;
    fields >> state >> parent >> group >> session;
    return session;
}

class CompanionProcessesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousDirectory = fs::current_path();
        fs::current_path(m_folder.path());
        if (const char* path = std::getenv("PATH"))
            m_previousPath = path;
    }
    void TearDown() override {
        // Nothing of the test may outlive it.
        for (pid_t pid : nodePids())
            kill(pid, SIGKILL);
        setenv("PATH", m_previousPath.c_str(), 1);
        fs::current_path(m_previousDirectory);
    }

    // Passing permissions without the execute bit gives a file that is present but cannot be
    // started, which the lookup tests rely on.
    void writeProgram(const std::string& path, const std::string& text,
                      fs::perms permissions = fs::perms::owner_all) {
        m_folder.write(path, text);
        fs::permissions(m_folder.file(path), permissions);
    }
    // A directory of the test on PATH, ahead of the system's.
    void putOnPath(const std::string& directory) {
        // Built from the saved PATH rather than the current one, so a second call replaces the
        // first directory.
        setenv("PATH", (m_folder.file(directory) + ":" + m_previousPath).c_str(), 1);
    }

    std::vector<pid_t> nodePids() const {
        std::vector<pid_t> pids;
        std::istringstream lines(readFile(m_folder.file("node.log")));
        for (std::string line; std::getline(lines, line);)
            pids.push_back(std::stoi(line.substr(0, line.find('|'))));
        return pids;
    }
    std::vector<std::string> nodeArguments() const {
        std::vector<std::string> arguments;
        std::istringstream lines(readFile(m_folder.file("node.log")));
        for (std::string line; std::getline(lines, line);)
            arguments.push_back(line.substr(line.find('|') + 1));
        return arguments;
    }
    // The log line appears only once the script itself runs, which can be after start() has
    // returned, so tests wait here before reading pids.
    bool nodeStarted(std::size_t count) {
        return waitUntil([&] { return nodePids().size() >= count; });
    }

    test::TemporaryDirectory m_folder;
    fs::path m_previousDirectory;
    std::string m_previousPath;
};

TEST_F(CompanionProcessesTest, StartsNodeWithTheServiceScriptInASessionOfItsOwn) {
    writeProgram("node", kNodeStandIn);
    NodeService service;
    service.start();
    ASSERT_TRUE(nodeStarted(1));

    const pid_t pid = nodePids().at(0);
    // The script logs its own pid, so equality shows that the service tracks the script itself and
    // not a process in between.
    EXPECT_EQ(service.trackedPid(), pid);
    EXPECT_EQ(nodeArguments(), std::vector<std::string>{"node-service/Main.js"});
    // A session whose id equals the pid is one that the process leads itself.
    EXPECT_EQ(sessionOf(pid), pid);
    service.end();
}

TEST_F(CompanionProcessesTest, EndKillsAndReapsTheTrackedProcess) {
    writeProgram("node", kNodeStandIn);
    NodeService service;
    service.start();
    ASSERT_TRUE(nodeStarted(1));
    const pid_t pid = nodePids().at(0);

    service.end();
    // Checked without waiting: end() must have killed and reaped the process by the time it
    // returns.
    EXPECT_TRUE(goneAndReaped(pid));
    EXPECT_FALSE(service.trackedPid());
    service.end(); // nothing tracked any more: nothing happens
}

TEST_F(CompanionProcessesTest, EndWithNothingTrackedDoesNothing) {
    NodeService service;
    service.end();
    EXPECT_FALSE(service.trackedPid());
}

TEST_F(CompanionProcessesTest, ASecondStartTracksOnlyTheNewProcessAndTheFirstIsStillReaped) {
    writeProgram("node", kNodeStandIn);
    NodeService service;
    service.start();
    ASSERT_TRUE(nodeStarted(1));
    service.start();
    ASSERT_TRUE(nodeStarted(2));
    const pid_t first = nodePids().at(0);
    const pid_t second = nodePids().at(1);
    EXPECT_EQ(service.trackedPid(), second);

    service.end();
    EXPECT_TRUE(goneAndReaped(second));
    // A vanished process would pass this check too, as its state reads '?'; the next line makes
    // sure that it is still there.
    EXPECT_NE(processState(first), 'Z');
    EXPECT_FALSE(goneAndReaped(first)) << "the untracked service keeps running";

    // When it ends on its own, nobody leaves it a zombie.
    kill(first, SIGKILL);
    // Nothing calls the service here, so the reaping must happen without it; the wait allows for
    // the delay.
    EXPECT_TRUE(waitUntil([&] { return goneAndReaped(first); }));
}

// A working node on PATH and an unusable one in the current directory: a start that fell back to
// PATH would track a process and write to the log.
TEST_F(CompanionProcessesTest, NodeIsNeverLookedUpOnThePath) {
    writeProgram("bin/node", kNodeStandIn);
    putOnPath("bin");
    writeProgram("node", kNodeStandIn, fs::perms::owner_read | fs::perms::owner_write); // not executable
    NodeService service;
    service.start();
    EXPECT_FALSE(service.trackedPid());
    // Absence cannot be waited for, so a process started by mistake gets 200 ms to write its line.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(nodePids().empty());
}

TEST_F(CompanionProcessesTest, AFailedStartKeepsTrackingTheRunningService) {
    writeProgram("node", kNodeStandIn);
    NodeService service;
    service.start();
    ASSERT_TRUE(nodeStarted(1));
    // The running process is not affected, since it has already become sleep; only the next start
    // fails.
    fs::remove(m_folder.file("node"));

    service.start();
    EXPECT_EQ(service.trackedPid(), nodePids().at(0));
    service.end();
    EXPECT_TRUE(goneAndReaped(nodePids().at(0)));
}

TEST_F(CompanionProcessesTest, UpdaterGetsItsParametersAsOneArgumentWithoutAShell) {
    writeProgram("Fetchwell", fetchwellStandIn("local"));
    test::RecordingMessageBox messageBox;
    messageBox.answer = MessageBoxAnswer::Yes;
    // Each text must arrive as a single argument, byte for byte. The empty one still counts as an
    // argument and is logged as "[]". The others would create a file named injected if a shell
    // ever evaluated them.
    const struct {
        std::string parameters;
        std::string received;
    } cases[] = {
        {"--channel=stable", "[--channel=stable]\n"},
        {"", "[]\n"},
        {"a b; touch injected", "[a b; touch injected]\n"},
        {"$(touch injected) `touch injected` > injected",
         "[$(touch injected) `touch injected` > injected]\n"},
    };
    for (const auto& c : cases) {
        // Without this the wait below would be satisfied by the log of the previous case.
        fs::remove(m_folder.file("fetchwell.log"));
        EXPECT_TRUE(UpdaterLauncher(messageBox).confirmAndLaunch(c.parameters)) << c.parameters;
        ASSERT_TRUE(waitUntil([&] { return fs::exists(m_folder.file("fetchwell.log")); })) << c.parameters;

        std::istringstream log(readFile(m_folder.file("fetchwell.log")));
        std::string where;
        pid_t pid = 0;
        int count = 0;
        log >> where >> pid >> count;
        // Skips the line end after the count, so that received begins at the first bracket.
        log.ignore(1);
        const std::string received(std::istreambuf_iterator<char>(log), {});
        EXPECT_EQ(where, "local");
        EXPECT_EQ(count, 1) << c.parameters;
        EXPECT_EQ(received, c.received);
        // The launcher was a temporary and is already destroyed, so reaping must not depend on it.
        EXPECT_TRUE(waitUntil([&] { return goneAndReaped(pid); })) << "the updater was left a zombie";
    }
    // Checked last, when the updaters of all cases have ended and could no longer create the file.
    EXPECT_FALSE(fs::exists(m_folder.file("injected")));
    EXPECT_EQ(messageBox.shown.size(), std::size(cases));
}

TEST_F(CompanionProcessesTest, UpdaterStartsNothingWhenTheUserSaysNo) {
    writeProgram("Fetchwell", fetchwellStandIn("local"));
    test::RecordingMessageBox messageBox;
    messageBox.answer = MessageBoxAnswer::No;
    EXPECT_FALSE(UpdaterLauncher(messageBox).confirmAndLaunch("--channel=stable"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(m_folder.file("fetchwell.log")));
    ASSERT_EQ(messageBox.shown.size(), 1u);
    EXPECT_EQ(messageBox.shown[0].caption, "提示");
    EXPECT_EQ(messageBox.shown[0].text, "升级程序启动后会关闭当前正在运行的程序， 是否继续？");
}

// Unlike node, the updater may come from PATH: the local file lacks the execute bit, so the "path"
// copy has to be the one that writes the log.
TEST_F(CompanionProcessesTest, UpdaterComesFromThePathWhenTheCurrentDirectoryHasNone) {
    writeProgram("bin/Fetchwell", fetchwellStandIn("path"));
    putOnPath("bin");
    writeProgram("Fetchwell", fetchwellStandIn("local"), fs::perms::owner_read); // not executable
    test::RecordingMessageBox messageBox;
    messageBox.answer = MessageBoxAnswer::Yes;
    EXPECT_TRUE(UpdaterLauncher(messageBox).confirmAndLaunch("x"));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(m_folder.file("fetchwell.log")); }));
    EXPECT_EQ(readFile(m_folder.file("fetchwell.log")).substr(0, 5), "path ");
}

TEST_F(CompanionProcessesTest, AMissingUpdaterStartsNothing) {
    // PATH names just one directory, in which the test puts nothing. The user answers Yes, so the
    // false result comes from the failed lookup and not from a refusal.
    setenv("PATH", m_folder.file("empty").c_str(), 1);
    test::RecordingMessageBox messageBox;
    messageBox.answer = MessageBoxAnswer::Yes;
    EXPECT_FALSE(UpdaterLauncher(messageBox).confirmAndLaunch("x"));
}

} // namespace
} // namespace kovra
