// The spooler backend of the virtual printer: run by a private CUPS
// scheduler for a raw queue (as root, so that it must become "lp" itself),
// refusing device addresses that could lead outside the folder they name and
// folders that someone else could plant links or files in.
#include "platform/processes/ChildProcess.h"
#include "till/virtual-printer/CupsDeviceUri.h"
#include "till/virtual-printer/SpoolerUser.h"
#include "till/virtual-printer/VirtualPrinterServer.h"

#include "tests/fixtures/PrivateCups.h"
#include "tests/fixtures/TestPaths.h"

#include <chrono>
#include <cups/cups.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kovra::vprinter {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace std::string_view_literals;

// CUPS picks a backend by the scheme of the device address, so the program's file name has to be
// the scheme used in the queues' addresses.
const std::string backendProgram = std::string(KOVRA_BINARY_DIR) + "/cups-backend/kovrapreview";

// Binary, so that a job can be compared byte for byte. A missing file reads as empty.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// Only tells that the file exists, not that it is complete: a caller that reads it should first
// wait for the scheduler to be idle.
bool waitForFile(const std::string& path, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The order is whatever the directory gives. That is enough for the tests here, which only ask
// whether a folder is empty.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

uid_t ownerOf(const std::string& path) {
    struct stat info {};
    // lstat does not follow a link, so a link's own owner is given. A missing file gives -1, which
    // equals no real user's ID, so comparing owners also checks that the file is there.
    return ::lstat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

// A folder for tickets as the README says to make one: the spooler user's,
// mode 0755.
void makeSpoolerFolder(const std::string& path, mode_t mode = 0755) {
    const auto spooler = findSpoolerUser();
    ASSERT_TRUE(spooler);
    std::filesystem::create_directories(path);
    ASSERT_EQ(::chown(path.c_str(), spooler->uid, spooler->gid), 0);
    // Set explicitly because the umask trims the mode of a new folder: with 022, the 0775 case
    // would lose the group's write bit and test nothing. An ASSERT here leaves only this helper,
    // not the test that called it.
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// There is no chown: the folder belongs to whoever runs the tests, which has to be root, as the
// chown calls elsewhere in this file need it.
void makeRootFolder(const std::string& path, mode_t mode) {
    std::filesystem::create_directory(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// `queue` a link to a folder that the backend could write in if it
// followed the link.
void plantLink(const std::string& queue, const std::string& reached) {
    // The folder behind the link would be accepted if it were named directly, so a refusal can
    // only come from the link.
    makeSpoolerFolder(reached);
    std::filesystem::create_directory_symlink(reached, queue);
}

// Until the scheduler's log has `text` `count` times.
bool waitForLog(const test::PrivateCups& cups, const std::string& text, int count,
                std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string log = cups.errorLog();
        // The whole log is read again each round, so the count starts at zero; carried over, one
        // line would be counted once per round.
        int found = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++found;
        if (found >= count)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// The states of every job the scheduler knows, finished ones included.
std::vector<ipp_jstate_t> jobStates(const test::PrivateCups& cups) {
    // The port is what follows the last colon of the server's address.
    const int port = std::stoi(cups.server().substr(cups.server().rfind(':') + 1));
    std::vector<ipp_jstate_t> states;
    http_t* connection =
        httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
    // No connection gives an empty list, which a test that expects a job's state sees as a
    // failure.
    if (!connection)
        return states;
    cups_job_t* jobs = nullptr;
    // No queue name and 0 for "my jobs" ask for the jobs of every queue and every user. A failed
    // request gives -1: the loop is then skipped and there is nothing to free.
    const int count = cupsGetJobs2(connection, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i)
        states.push_back(jobs[i].state);
    if (count > 0)
        cupsFreeJobs(count, jobs);
    httpClose(connection);
    return states;
}

// True once lp has handed the job over, which says nothing about its printing. The -h option names
// the private scheduler, so the job cannot land on the machine's own.
bool submit(const test::PrivateCups& cups, const std::string& queue, const std::string& file) {
    auto lp = ChildProcess::spawn("/usr/bin/lp", {"lp", "-h", cups.server(), "-d", queue, "-o", "raw", file});
    return lp && lp->wait() == 0;
}

TEST(CupsDeviceUriTest, OnlyAbsoluteFoldersThatStayWhereTheyPointAreAccepted) {
    struct Case {
        const char* uri;
        std::optional<std::string> folder;
        // What an address without a width has to give, so only the case with one names another
        // value.
        int paperDots = 576;
    };
    // An empty host (three slashes) is accepted but a named one is not. A ".." is refused as a
    // whole path component, also at the end or percent-encoded, but not inside a name. The scheme
    // has to match in full, and a width is not taken just because it is a number: 384 is, 100 is
    // not.
    const std::vector<Case> cases = {
        {"kovrapreview:/var/spool/kovra", "/var/spool/kovra"},
        {"kovrapreview:///tmp/tickets", "/tmp/tickets"},
        {"kovrapreview:/tmp/t?width=384", "/tmp/t", 384},
        {"kovrapreview:/tmp/a..b", "/tmp/a..b"}, // a name, not a climb
        {"kovrapreview:tmp/tickets", std::nullopt},
        {"kovrapreview:/tmp/../etc", std::nullopt},
        {"kovrapreview:/tmp/..", std::nullopt},
        {"kovrapreview:/tmp/%2e%2e/etc", std::nullopt},
        {"kovrapreview://host/tmp", std::nullopt},
        {"kovrapreview:/tmp/t?width=100", std::nullopt},
        {"socket://127.0.0.1:9100", std::nullopt},
        {"kovrapreviewx:/tmp", std::nullopt},
        {"kovrapreview:", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = parseCupsDeviceUri(c.uri);
        EXPECT_EQ(parsed ? std::optional(parsed->folder) : std::nullopt, c.folder) << c.uri;
        // The width is compared only where a folder was both expected and found; a wrong
        // acceptance or refusal has already failed above.
        if (parsed && c.folder) {
            EXPECT_EQ(parsed->paperDots, c.paperDots) << c.uri;
        }
    }
}

TEST(CupsBackendProgramTest, ListsItselfAndRefusesAnAddressOutsideItsFolder) {
    // With no arguments beyond its own name, a CUPS backend lists its devices and exits.
    auto discovery = ChildProcess::spawn(backendProgram, {"kovrapreview"}, {.captureOutput = true});
    ASSERT_TRUE(discovery);
    // rfind from position 0 can match only at the start, so this asks whether the output begins
    // with the text.
    EXPECT_EQ(discovery->readOutput().rfind("direct kovrapreview ", 0), 0u);
    EXPECT_EQ(discovery->wait(), 0);

    test::TemporaryDirectory directory;
    directory.write("job", "AB\n");
    // CUPS gives a backend the device address in DEVICE_URI and six arguments: job ID, user,
    // title, copies, options and file. env sets the variable for this one child only.
    auto refused = ChildProcess::spawn(
        "/usr/bin/env", {"env", "DEVICE_URI=kovrapreview:" + directory.path() + "/../escaped", backendProgram,
                         "1", "user", "title", "1", "", directory.file("job")});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->wait(), 1);
    EXPECT_FALSE(std::filesystem::exists(directory.path() + "/../escaped"));
}

// Runs the backend directly, without a scheduler, once for each kind of folder. The exit code
// shows whether the job was taken, and the folder a write would have reached shows whether
// anything was left there.
TEST(CupsBackendProgramTest, FoldersThatOthersCouldTamperWithAreRefusedAndNothingIsWritten) {
    const auto spooler = findSpoolerUser();
    ASSERT_TRUE(spooler);
    struct Case {
        const char* what;
        // Makes the folder `queue` in `area`, and the folder that a write
        // through it would reach in `reached`.
        std::function<void(const std::string& queue, const std::string& reached)> make;
        int exitCode;
        // Run as root (as CUPS runs a backend of mode 0700), or as the
        // spooler user (as it runs the package's, of mode 0755).
        bool asSpoolerUser = false;
    };
    const std::vector<Case> cases = {
        {"the spooler user's, 0755",
         [](const std::string& queue, const std::string&) { makeSpoolerFolder(queue); }, 0},
        {"a planted link to a folder the spooler user could write", plantLink, 1},
        {"writable by all, sticky like /var/tmp",
         [](const std::string& queue, const std::string&) { makeRootFolder(queue, 01777); }, 1},
        {"the spooler user's but writable by its group",
         [](const std::string& queue, const std::string&) { makeSpoolerFolder(queue, 0775); }, 1},
        {"root's: the backend writes only as the spooler user",
         [](const std::string& queue, const std::string&) { makeRootFolder(queue, 0755); }, 1},
        {"another user's",
         [](const std::string& queue, const std::string&) {
             std::filesystem::create_directory(queue);
             ASSERT_EQ(::chown(queue.c_str(), 65534, 65534), 0);
         },
         1},
        {"the spooler user's, run as that user",
         [](const std::string& queue, const std::string&) { makeSpoolerFolder(queue); }, 0, true},
        {"a planted link, run as the spooler user", plantLink, 1, true},
    };
    for (const Case& c : cases) {
        // A new area for each case, so the first ticket is always number 0001 and no folder is
        // left over from the case before. It is opened to 0755 so that the spooler user can get to
        // the job and the folders inside.
        test::TemporaryDirectory area;
        ::chmod(area.path().c_str(), 0755);
        area.write("job", "\x1b@Hello\n");
        const std::string queue = area.file("queue");
        const std::string reached = area.file("reached");
        c.make(queue, reached);
        const std::string device = "DEVICE_URI=kovrapreview:" + queue;
        // The spooler user may not reach into the build tree (a clone in a
        // private folder): it runs a copy beside the job, as CUPS runs the
        // installed one.
        std::string program = backendProgram;
        if (c.asSpoolerUser) {
            // The copy keeps the program's name and lies in the area that the spooler user can
            // enter.
            program = area.file("kovrapreview");
            std::filesystem::copy_file(backendProgram, program);
            ::chmod(program.c_str(), 0755);
        }
        std::vector<std::string> command = {"env", device, program,         "1", "user", "title",
                                            "1",   "",     area.file("job")};
        // setpriv goes in front of env, so env and the backend both run as lp. Clearing the groups
        // matters: with the supplementary groups of root still held, the run would have more
        // access than the spooler user has. The files' owner is checked against findSpoolerUser(),
        // so that has to be lp as well.
        if (c.asSpoolerUser)
            command.insert(command.begin(), {"setpriv", "--reuid=lp", "--regid=lp", "--clear-groups"});
        auto backend = ChildProcess::spawn(c.asSpoolerUser ? "/usr/bin/setpriv" : "/usr/bin/env", command);
        ASSERT_TRUE(backend);
        EXPECT_EQ(backend->wait(), c.exitCode) << c.what;
        // A write through the link would show up in the folder behind it, so that is the one to
        // look into.
        const std::string written = std::filesystem::is_symlink(queue) ? reached : queue;
        if (c.exitCode == 0) {
            // The owner check fails for a missing file too, so these lines also prove that the
            // ticket was written.
            EXPECT_EQ(ownerOf(queue + "/0001.bin"), spooler->uid) << c.what;
            EXPECT_EQ(ownerOf(queue + "/0001.txt"), spooler->uid) << c.what;
        } else {
            EXPECT_EQ(filesIn(written), std::vector<std::string>{}) << c.what;
        }
    }
}

TEST(CupsBackendTest, AJobOnARawQueueBecomesATicketInTheQueuesFolder) {
    test::TemporaryDirectory tickets;
    makeSpoolerFolder(tickets.path());
    test::PrivateCups cups({}, {backendProgram});
    ASSERT_TRUE(cups.running()) << cups.lastError();
    ASSERT_TRUE(cups.addRawQueue("KovraPreview", "kovrapreview:" + tickets.path())) << cups.lastError();
    // GBK "你好", then a full cut.
    const std::string job = "\x1b@Hello\n\xc4\xe3\xba\xc3\n\x1dV\x00"s;
    // The job file lies in the ticket folder itself; its name does not collide with the numbered
    // tickets.
    tickets.write("job.bin", job);
    ASSERT_TRUE(submit(cups, "KovraPreview", tickets.file("job.bin")));
    ASSERT_TRUE(waitForFile(tickets.file("0001.txt"), 20s)) << cups.errorLog();
    // The transcript's appearance does not mean that the backend has finished, so the files are
    // read only once the scheduler has no work left.
    EXPECT_TRUE(cups.waitUntilIdle());
    EXPECT_EQ(readFile(tickets.file("0001.bin")), job);
    EXPECT_TRUE(std::filesystem::exists(tickets.file("0001.png")));
    const std::string transcript = readFile(tickets.file("0001.txt"));
    EXPECT_NE(transcript.find("Hello"), std::string::npos) << transcript;
    // The job holds the GBK bytes C4 E3 BA C3, while the text looked for is UTF-8: finding it
    // shows that the transcript was decoded, not copied.
    EXPECT_NE(transcript.find("你好"), std::string::npos) << transcript;
    // Run as root, the backend became the spooler user before it wrote.
    EXPECT_EQ(ownerOf(tickets.file("0001.png")), findSpoolerUser()->uid);
}

TEST(CupsBackendTest, APlantedLinkOrAFolderAllMayWriteIsRefusedAndNothingIsWritten) {
    test::TemporaryDirectory area;
    ::chmod(area.path().c_str(), 0755);
    // Both folders could be written by the backend if it did not check them: one is the spooler
    // user's behind a link, the other is open to all.
    plantLink(area.file("linked"), area.file("elsewhere"));
    makeRootFolder(area.file("shared"), 01777);
    area.write("job.bin", "\x1b@Hello\n");

    test::PrivateCups cups({}, {backendProgram});
    ASSERT_TRUE(cups.running()) << cups.lastError();
    ASSERT_TRUE(cups.addRawQueue("Linked", "kovrapreview:" + area.file("linked"))) << cups.lastError();
    ASSERT_TRUE(cups.addRawQueue("Shared", "kovrapreview:" + area.file("shared"))) << cups.lastError();
    ASSERT_TRUE(submit(cups, "Linked", area.file("job.bin")));
    ASSERT_TRUE(submit(cups, "Shared", area.file("job.bin")));
    // Two refusals, one for each queue. The folders are looked at only after this wait, since
    // before the backends have run they would be empty anyway.
    EXPECT_TRUE(waitForLog(cups, "kovrapreview: refusing", 2, 20s)) << cups.errorLog();
    EXPECT_EQ(filesIn(area.file("elsewhere")), std::vector<std::string>{});
    EXPECT_EQ(filesIn(area.file("shared")), std::vector<std::string>{});
}

TEST(CupsBackendTest, AJobLargerThanATicketMayBeIsCancelledNotRetried) {
    test::TemporaryDirectory tickets;
    makeSpoolerFolder(tickets.path());
    // The job has a folder of its own here, so that the ticket folder can be expected to be
    // completely empty at the end.
    test::TemporaryDirectory jobs;
    ::chmod(jobs.path().c_str(), 0755);
    // One byte above the limit, the smallest job that has to be turned down.
    jobs.write("huge.bin", std::string(ServerLimits{}.maxTicketBytes + 1, 'x'));

    test::PrivateCups cups({}, {backendProgram});
    ASSERT_TRUE(cups.running()) << cups.lastError();
    ASSERT_TRUE(cups.addRawQueue("KovraPreview", "kovrapreview:" + tickets.path())) << cups.lastError();
    ASSERT_TRUE(submit(cups, "KovraPreview", jobs.file("huge.bin")));
    ASSERT_TRUE(cups.waitUntilIdle()) << cups.errorLog();
    // Exactly one job, and cancelled: a job kept for another try would still be pending or held,
    // and an unreachable scheduler would give an empty list.
    EXPECT_EQ(jobStates(cups), std::vector<ipp_jstate_t>{IPP_JSTATE_CANCELED}) << cups.errorLog();
    EXPECT_EQ(filesIn(tickets.path()), std::vector<std::string>{});
}

} // namespace
} // namespace kovra::vprinter
