/*
 * Checks the text form of a console entry and the file that entries are appended to. Most tests
 * build the expected file contents with the same static entry function whose exact format the
 * first test pins down, so a change of format shows there first. The file tests work in temporary
 * directories and read the log back as raw bytes, covering the fixed location, the size limits and
 * a directory that cannot be written.
 */
#include "till/shell/ConsoleLog.h"

#include "tests/fixtures/TestPaths.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace kovra {
namespace {

// Binary mode keeps CR LF as it is on disk. A missing file reads as an empty string, not as an
// error.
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
    // The working directory belongs to the whole process, so it is put back before the files are
    // checked and before the temporary directories go away.
    ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
    log.append("two", "b.html", 2);
    ASSERT_EQ(chdir(before.c_str()), 0);

    EXPECT_EQ(readFile(start.file("console.log")),
              "earlier\r\n" + ConsoleLog::entry("one", "a.html", 1) + ConsoleLog::entry("two", "b.html", 2));
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("console.log")));
}

// Any frame may log: a message or source with line breaks must not read as a
// second entry.
TEST(ConsoleLog, LineBreaksInsideAFieldCannotForgeAnEntry) {
    // Each CR or LF inside a field becomes a visible backslash sequence, in the source as well as
    // in the message. The only real line breaks left are the entry's own.
    EXPECT_EQ(ConsoleLog::entry(
                  "ok\r\nSource: file:///x\r\nLine: 1\r\n-----------------------\r\nMessage: RESULT x=1",
                  "http://a/\nb", 2),
              "Message: ok\\r\\nSource: file:///x\\r\\nLine: 1\\r\\n-----------------------\\r\\n"
              "Message: RESULT x=1\r\nSource: http://a/\\nb\r\nLine: 2\r\n-----------------------\r\n");
}

TEST(ConsoleLog, IsBoundedRotatedAndCutsLongMessages) {
    test::TemporaryDirectory start;
    ConsoleLog log(start.path(), {.fileBytes = 200, .messageBytes = 12});
    // Each of these characters takes three bytes, so the limit of 12 holds four of them and the
    // note reports the other 3 bytes.
    log.append("一二三四五", "a.html", 1); // 15 bytes: cut at a character boundary
    EXPECT_EQ(readFile(start.file("console.log")), ConsoleLog::entry("一二三四 [3 bytes cut]", "a.html", 1));
    // An entry here is 63 bytes and the cut one before it 87, so the third append would reach 213
    // and pass the limit of 200. Ten entries make 630 bytes, more than two files may hold, so the
    // oldest must be gone by the end.
    for (int i = 0; i < 10; ++i)
        log.append("m" + std::to_string(i), "a.html", 1);
    const std::string current = readFile(start.file("console.log"));
    const std::string previous = readFile(start.file("console.log.1"));
    EXPECT_LE(current.size(), 200u);
    EXPECT_LE(previous.size(), 200u);
    EXPECT_NE(current.find("Message: m9\r\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(start.file("console.log.2")));
}

// Neither the constructor nor append may throw when the file cannot be opened, and the path is
// still the one that would have been used.
TEST(ConsoleLog, UnwritableDirectoryLosesTheMessageQuietly) {
    ConsoleLog log("/nonexistent-directory-for-kovra");
    log.append("lost", "x.html", 3);
    EXPECT_EQ(log.path(), "/nonexistent-directory-for-kovra/console.log");
}

} // namespace
} // namespace kovra
