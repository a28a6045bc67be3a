#include "platform/system/Diagnostics.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kovra {
namespace {

TEST(Diagnostics, ALineStartsWithItsPriorityOnlyForTheJournal) {
    const struct {
        DiagnosticLevel level;
        bool journal;
        const char* expected;
    } cases[] = {
        {DiagnosticLevel::Error, true, "<3>spooler: job 7\\nfailed\n"},
        {DiagnosticLevel::Warning, true, "<4>spooler: job 7\\nfailed\n"},
        {DiagnosticLevel::Info, true, "<6>spooler: job 7\\nfailed\n"},
        {DiagnosticLevel::Error, false, "spooler: job 7\\nfailed\n"},
        {DiagnosticLevel::Info, false, "spooler: job 7\\nfailed\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(diagnosticLine(c.level, "spooler", "job 7\r\nfailed", c.journal), c.expected)
            << static_cast<int>(c.level) << " " << c.journal;
}

TEST(Diagnostics, JournalStreamMustNameTheDeviceAndTheInode) {
    const struct {
        const char* value;
        bool matches;
    } cases[] = {
        {"2049:131075", true},
        {"2049:131076", false}, // another stream on the same device
        {"2048:131075", false},
        {"131075:2049", false}, // the other way round
        {"2049:131075:1", false},
        {"2049:", false},
        {":131075", false},
        {"2049 131075", false},
        {"+2049:131075", false},
        {"2049:131075x", false},
        {"", false},
        {"2049:99999999999999999999999", false}, // too large for any inode
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesJournalStream(c.value, 2049, 131075), c.matches) << c.value;
}

// What a process writes on a standard error that is a pipe, with JOURNAL_STREAM
// naming that pipe or another stream.
std::string childDiagnostic(bool nameThePipe) {
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        struct stat pipeStatus {};
        fstat(fds[1], &pipeStatus);
        const auto inode = pipeStatus.st_ino + (nameThePipe ? 0 : 1);
        const std::string stream = std::to_string(pipeStatus.st_dev) + ":" + std::to_string(inode);
        setenv("JOURNAL_STREAM", stream.c_str(), 1);
        dup2(fds[1], STDERR_FILENO);
        diagnostic(DiagnosticLevel::Error, "till", "broken");
        diagnostic("till", "odd");
        _exit(0);
    }
    close(fds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return output;
}

TEST(Diagnostics, PrioritiesGoOnlyToTheStreamJournalStreamNames) {
    // The two-argument form says a warning.
    EXPECT_EQ(childDiagnostic(true), "<3>till: broken\n<4>till: odd\n");
    // A program started by the service inherits the variable but not the stream.
    EXPECT_EQ(childDiagnostic(false), "till: broken\ntill: odd\n");
}

} // namespace
} // namespace kovra
