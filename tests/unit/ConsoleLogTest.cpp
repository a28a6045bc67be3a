#include "till/shell/ConsoleLog.h"

#include "tests/fixtures/TestPaths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace kovra {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

TEST(ConsoleLog, EntryIsCrLfSeparatedWithTwentyThreeHyphens) {
    EXPECT_EQ(ConsoleLog::entry("总计 12.50", "file:///Plovia/assets/www/index.html", 7),
              "Message: 总计 12.50\r\nSource: file:///Plovia/assets/www/index.html\r\nLine: 7\r\n"
              "-----------------------\r\n");
}

TEST(ConsoleLog, AppendsToTheFileOfTheStartDirectoryEvenAfterChdir) {
    test::TemporaryDirectory start;
    test::TemporaryDirectory elsewhere;
    start.write("console.log", "earlier\r\n");
    const std::string before = std::filesystem::current_path();

    ConsoleLog log(start.path());
    log.append("one", "a.html", 1);
    ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
    log.append("two", "b.html", 2);
    ASSERT_EQ(chdir(before.c_str()), 0);

    EXPECT_EQ(readFile(start.file("console.log")),
              "earlier\r\n" + ConsoleLog::entry("one", "a.html", 1) + ConsoleLog::entry("two", "b.html", 2));
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("console.log")));
}

TEST(ConsoleLog, UnwritableDirectoryLosesTheMessageQuietly) {
    ConsoleLog log("/nonexistent-directory-for-kovra");
    log.append("lost", "x.html", 3);
    EXPECT_EQ(log.path(), "/nonexistent-directory-for-kovra/console.log");
}

} // namespace
} // namespace kovra
