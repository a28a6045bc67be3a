/*
 * Opens the journal that the setup names, if its file exists, and reads the wall clock in
 * milliseconds.
 */
#include "till/doctor/TillJournalFile.h"

#include "till/print-tasks/PrintJournalSetup.h"

#include <chrono>
#include <filesystem>

namespace kovra {

std::unique_ptr<PrintJournal> TillJournalFile::openExisting() {
    PrintJournalSetup setup = PrintJournalSetup::load();
    setup.journal.tillProcess = false;
    std::error_code error;
    // With the error_code, a path that cannot be examined counts as absent instead of throwing.
    if (!std::filesystem::exists(setup.journal.path, error))
        return nullptr;
    return std::make_unique<PrintJournal>(setup.journal);
}

std::int64_t TillJournalFile::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace kovra
