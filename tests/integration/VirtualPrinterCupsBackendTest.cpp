// The spooler backend of the virtual printer: run by a private CUPS
// scheduler for a raw queue, and refusing device addresses that could lead
// outside the folder they name.
#include "platform/ChildProcess.h"
#include "till/virtual-printer/CupsDeviceUri.h"

#include "tests/fixtures/PrivateCups.h"
#include "tests/fixtures/TestPaths.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace kovra::vprinter {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace std::string_view_literals;

const std::string backendProgram = std::string(KOVRA_BINARY_DIR) + "/cups-backend/kovrapreview";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

bool waitForFile(const std::string& path, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(CupsDeviceUriTest, OnlyAbsoluteFoldersThatStayWhereTheyPointAreAccepted) {
    struct Case {
        const char* uri;
        std::optional<std::string> folder;
        int paperDots = 576;
    };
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
        if (parsed && c.folder) {
            EXPECT_EQ(parsed->paperDots, c.paperDots) << c.uri;
        }
    }
}

TEST(CupsBackendProgramTest, ListsItselfAndRefusesAnAddressOutsideItsFolder) {
    auto discovery = ChildProcess::spawn(backendProgram, {"kovrapreview"}, {.captureOutput = true});
    ASSERT_TRUE(discovery);
    EXPECT_EQ(discovery->readOutput().rfind("direct kovrapreview ", 0), 0u);
    EXPECT_EQ(discovery->wait(), 0);

    test::TemporaryDirectory directory;
    directory.write("job", "AB\n");
    auto refused = ChildProcess::spawn(
        "/usr/bin/env", {"env", "DEVICE_URI=kovrapreview:" + directory.path() + "/../escaped", backendProgram,
                         "1", "user", "title", "1", "", directory.file("job")});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->wait(), 1);
    EXPECT_FALSE(std::filesystem::exists(directory.path() + "/../escaped"));
}

TEST(CupsBackendTest, AJobOnARawQueueBecomesATicketInTheQueuesFolder) {
    test::TemporaryDirectory tickets;
    test::PrivateCups cups({}, {backendProgram});
    ASSERT_TRUE(cups.running()) << cups.lastError();
    ASSERT_TRUE(cups.addRawQueue("KovraPreview", "kovrapreview:" + tickets.path())) << cups.lastError();
    // GBK "你好", then a full cut.
    const std::string job = "\x1b@Hello\n\xc4\xe3\xba\xc3\n\x1dV\x00"s;
    tickets.write("job.bin", job);
    auto lp = ChildProcess::spawn("/usr/bin/lp", {"lp", "-h", cups.server(), "-d", "KovraPreview", "-o",
                                                  "raw", tickets.file("job.bin")});
    ASSERT_TRUE(lp);
    ASSERT_EQ(lp->wait(), 0);
    ASSERT_TRUE(waitForFile(tickets.file("0001.txt"), 20s)) << cups.errorLog();
    EXPECT_TRUE(cups.waitUntilIdle());
    EXPECT_EQ(readFile(tickets.file("0001.bin")), job);
    EXPECT_TRUE(std::filesystem::exists(tickets.file("0001.png")));
    const std::string transcript = readFile(tickets.file("0001.txt"));
    EXPECT_NE(transcript.find("Hello"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("你好"), std::string::npos) << transcript;
}

} // namespace
} // namespace kovra::vprinter
