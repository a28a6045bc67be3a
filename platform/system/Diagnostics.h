#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace kovra {

// How much a diagnostic matters, as its syslog priority.
enum class DiagnosticLevel {
    Error = 3,   // something the till was asked to do did not happen
    Warning = 4, // something is wrong, or may be
    Info = 6,    // how things go when all is well
};

// One line on standard error, prefixed with the component that speaks
// ("spooler: ...", "net: ..."). Line breaks inside the text are written as \n
// so that every diagnostic stays one line. When standard error is the
// systemd journal, the line starts with its priority ("<4>spooler: ..."),
// which the journal keeps as the line's level.
void diagnostic(DiagnosticLevel level, std::string_view component, std::string_view text);
// Most diagnostics tell of something that went wrong: a warning.
void diagnostic(std::string_view component, std::string_view text);

// The line as written, its line break included; `withPriority` when it goes
// to the journal.
std::string diagnosticLine(DiagnosticLevel level, std::string_view component, std::string_view text,
                           bool withPriority);
// Whether JOURNAL_STREAM's value ("DEVICE:INODE", as systemd.exec(5) sets it
// for a service whose standard error is the journal) names the stream with
// this device and inode. A program started from such a service's process
// inherits the variable with another standard error, so both must match.
bool namesJournalStream(std::string_view journalStream, dev_t device, ino_t inode);

} // namespace kovra
