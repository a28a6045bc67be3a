#pragma once

#include "till/print-tasks/PrintJournal.h"
#include "till/print-tasks/PrintTaskRunner.h"

#include <string>

namespace kovra {

// The print journal's settings, from "print-journal.ini" in the working
// folder when the site has one:
//
//   [journal]
//   holdAfterMinutes=60   ; older unprinted tickets wait for the cashier after a restart
//   keepHours=24          ; printed tickets kept for reprints
//   maxMegabytes=64       ; bound of the journal's tickets
//   reprintHeader=*** 补打 REPRINT ***
struct PrintJournalSetup {
    static constexpr char fileName[] = "print-journal.ini";

    PrintJournal::Settings journal;
    std::string reprintHeader{PrintTaskRunner::defaultReprintHeader};

    static PrintJournalSetup load(const std::string& iniPath = fileName);
};

} // namespace kovra
