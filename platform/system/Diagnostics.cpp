#include "platform/system/Diagnostics.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra {

namespace {

std::optional<std::uint64_t> decimal(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Decided once: standard error does not change while the process runs.
bool standardErrorIsJournal() {
    static const bool journal = [] {
        const char* stream = std::getenv("JOURNAL_STREAM");
        struct stat status {};
        return stream && fstat(STDERR_FILENO, &status) == 0 &&
               namesJournalStream(stream, status.st_dev, status.st_ino);
    }();
    return journal;
}

} // namespace

bool namesJournalStream(std::string_view journalStream, dev_t device, ino_t inode) {
    const auto colon = journalStream.find(':');
    if (colon == std::string_view::npos)
        return false;
    const auto givenDevice = decimal(journalStream.substr(0, colon));
    const auto givenInode = decimal(journalStream.substr(colon + 1));
    return givenDevice && givenInode && *givenDevice == static_cast<std::uint64_t>(device) &&
           *givenInode == static_cast<std::uint64_t>(inode);
}

std::string diagnosticLine(DiagnosticLevel level, std::string_view component, std::string_view text,
                           bool withPriority) {
    std::string line;
    line.reserve(component.size() + text.size() + 6);
    if (withPriority)
        line.append("<").append(std::to_string(static_cast<int>(level))).append(">");
    line.append(component).append(": ");
    for (char c : text) {
        if (c == '\n')
            line.append("\\n");
        else if (c != '\r')
            line.push_back(c);
    }
    line.push_back('\n');
    return line;
}

void diagnostic(DiagnosticLevel level, std::string_view component, std::string_view text) {
    const std::string line = diagnosticLine(level, component, text, standardErrorIsJournal());
    // One write per line so that lines of several processes do not interleave.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void diagnostic(std::string_view component, std::string_view text) {
    diagnostic(DiagnosticLevel::Warning, component, text);
}

} // namespace kovra
