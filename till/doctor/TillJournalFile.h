#pragma once

#include "till/print-tasks/PrintJournal.h"

#include <cstdint>
#include <memory>

namespace kovra {

// The print journal of the till working in the current directory, as its
// page process opens it (print-journal.ini honoured), for the commands that
// look at it or decide on its tickets from another process.
namespace TillJournalFile {

// Null when the till never kept a ticket here: a look must not leave an
// empty journal behind.
std::unique_ptr<PrintJournal> openExisting();

std::int64_t nowMs();

} // namespace TillJournalFile

} // namespace kovra
