/*
 * Keeps the last answered condition of each printer and turns changes into a diagnostic line and a
 * listener call. update() and restate() store a condition and decide whether it is worth telling;
 * report() tells it from the stored copy, together with the tickets read from the journal. m_mutex
 * guards the condition map and the listener pointer, and is released before the journal, the
 * diagnostics or the listener is called.
 */
#include "till/print-tasks/PrinterHealth.h"

#include "platform/system/Diagnostics.h"
#include "till/print-tasks/PrintJournal.h"

#include <chrono>
#include <utility>

namespace kovra {

namespace {

constexpr std::pair<std::string_view, std::string_view> reasonWords[] = {
    {"media-empty", "paper end"}, {"media-low", "paper near end"},
    {"cover-open", "cover open"}, {"offline-report", "offline"},
    {"other", "error"},
};

// The view points into the table or, for a keyword the table lacks, into the argument itself, so
// it must not outlive the string passed in.
std::string_view wordsFor(const std::string& reason) {
    for (const auto& [keyword, words] : reasonWords) {
        if (keyword == reason)
            return words;
    }
    return reason;
}

} // namespace

void PrinterHealth::setListener(PrinterHealthListener* listener) {
    const std::lock_guard lock(m_mutex);
    m_listener = listener;
}

std::string PrinterHealth::describe(const PrinterCondition& condition) {
    // The online flag counts only when no reason is given: "media-empty" with "cover-open" reads
    // "paper end, cover open" whether the printer is online or not.
    if (condition.reasons.empty())
        return condition.online ? "ready" : "offline";
    std::string words;
    for (const std::string& reason : condition.reasons) {
        if (!words.empty())
            words += ", ";
        words += wordsFor(reason);
    }
    return words;
}

void PrinterHealth::update(const std::string& printer, const PrinterCondition& condition) {
    if (!condition.answered)
        return; // says nothing about the printer
    {
        const std::lock_guard lock(m_mutex);
        const auto known = m_conditions.find(printer);
        // A first answer is silent only when it is ready. Ready, then not ready, then the same
        // again gives one report, for the second answer.
        const bool firstReady = known == m_conditions.end() && condition.readyToPrint();
        if ((known != m_conditions.end() && known->second == condition) || firstReady) {
            m_conditions[printer] = condition;
            return;
        }
        m_conditions[printer] = condition;
    }
    // Must stay outside the block above: report() locks m_mutex again, and a std::mutex cannot be
    // locked twice by one thread.
    report(printer);
}

void PrinterHealth::report(const std::string& printer) {
    PrinterCondition condition;
    PrinterHealthListener* listener = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        const auto known = m_conditions.find(printer);
        // Without an answered condition there is nothing to tell, even when the printer's tickets
        // have changed.
        if (known == m_conditions.end())
            return;
        condition = known->second;
        listener = m_listener;
    }
    const PrinterHealthReport report = reportOf(printer, condition);
    const std::string prefix = printer.find(':') != std::string::npos ? "net" : "spooler";
    const std::string tickets =
        std::to_string(report.waiting) + (report.waiting == 1 ? " ticket" : " tickets");
    diagnostic(condition.readyToPrint() ? DiagnosticLevel::Info : DiagnosticLevel::Warning, prefix,
               printer + " " + describe(condition) + ", " + tickets + " waiting");
    if (listener)
        listener->printerHealthChanged(report);
}

void PrinterHealth::restate(const std::string& printer, const PrinterCondition& condition) {
    if (!condition.answered)
        return; // says nothing about the printer
    {
        const std::lock_guard lock(m_mutex);
        // Heard of since the process started (the page printed to it): told
        // already.
        if (!m_conditions.try_emplace(printer, condition).second)
            return;
    }
    // A ready printer without undecided tickets is remembered but not told of.
    if (!condition.readyToPrint() || !m_journal.undecided(printer).empty())
        report(printer);
}

bool PrinterHealth::troubled(const std::string& printer) const {
    const std::lock_guard lock(m_mutex);
    const auto known = m_conditions.find(printer);
    // A printer not heard of yet does not count as troubled.
    return known != m_conditions.end() && !known->second.readyToPrint();
}

std::vector<std::string> PrinterHealth::troubledPrinters() const {
    const std::lock_guard lock(m_mutex);
    std::vector<std::string> printers;
    for (const auto& [printer, condition] : m_conditions) {
        if (!condition.readyToPrint())
            printers.push_back(printer);
    }
    return printers;
}

PrinterHealthReport PrinterHealth::reportOf(const std::string& printer, const PrinterCondition& condition) {
    PrinterHealthReport report;
    report.printer = printer;
    report.condition = condition;
    report.waiting = m_journal.unprintedCount(printer);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Wall-clock milliseconds, to be set against createdMs; the division below drops the
    // remainder, so a ticket 90500 ms old shows 90 seconds.
    const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    for (const JournalTicket& ticket : m_journal.undecided(printer)) {
        report.tickets.push_back(JournalTicketSummary{.id = ticket.id,
                                                      .state = std::string(stateName(ticket.state)),
                                                      .firstLine = ticket.summary,
                                                      .ageSeconds = (nowMs - ticket.createdMs) / 1000});
    }
    report.journalProblem = m_journal.problem();
    return report;
}

} // namespace kovra
