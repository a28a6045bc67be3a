#pragma once

#include "till/print-tasks/PrinterHealthReport.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kovra {

class PrintJournal;

// The last known condition of every printer the till printed to, and who is
// told when one changes: one line on standard error, and the listener (the
// page's event and the cashier's notice).
class PrinterHealth {
public:
    explicit PrinterHealth(PrintJournal& journal) : m_journal(journal) {}

    void setListener(PrinterHealthListener* listener);

    // Takes what the printer said; tells of it when it differs from before.
    // A printer heard of for the first time is reported only when not ready.
    void update(const std::string& printer, const PrinterCondition& condition);
    // Tells again of the printer as it stands (its tickets changed).
    void report(const std::string& printer);
    // What a process that starts knows of a printer the journal has tickets
    // for: told, as the process before it would have, when the printer
    // cannot print or tickets of it wait for the cashier. Nothing for a
    // printer heard of already.
    void restate(const std::string& printer, const PrinterCondition& condition);
    // The printer last said it cannot print (paper, cover, line).
    bool troubled(const std::string& printer) const;
    std::vector<std::string> troubledPrinters() const;

    // Plain words for the standard error line: "paper end", "cover open".
    static std::string describe(const PrinterCondition& condition);

private:
    PrinterHealthReport reportOf(const std::string& printer, const PrinterCondition& condition);

    PrintJournal& m_journal;
    mutable std::mutex m_mutex;
    std::map<std::string, PrinterCondition> m_conditions;
    PrinterHealthListener* m_listener = nullptr;
};

} // namespace kovra
