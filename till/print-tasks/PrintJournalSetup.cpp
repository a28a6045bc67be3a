/*
 * Reads the journal's limits and the reprint heading from an ini file, starting from the built-in
 * settings, so an absent key leaves its default in force.
 */
#include "till/print-tasks/PrintJournalSetup.h"

#include "platform/text/IniFile.h"

#include <algorithm>

namespace kovra {

PrintJournalSetup PrintJournalSetup::load(const std::string& iniPath) {
    PrintJournalSetup setup;
    const IniFile ini = IniFile::load(iniPath);
    const auto positive = [&](std::string_view key, std::int32_t fallback) {
        const std::int32_t value = ini.integer("journal", key, fallback);
        // Zero and negative numbers count as unset: keepHours=0 gives 24.
        return value > 0 ? value : fallback;
    };
    setup.journal.holdAfter = std::chrono::minutes(positive("holdAfterMinutes", 60));
    setup.journal.keepFinished = std::chrono::hours(positive("keepHours", 24));
    // Widened before the shift: 4096 megabytes would overflow 32 bits.
    setup.journal.maxBytes = std::int64_t{positive("maxMegabytes", 64)} << 20;
    const std::string header = ini.text("journal", "reprintHeader");
    if (!header.empty())
        setup.reprintHeader = header;
    return setup;
}

} // namespace kovra
