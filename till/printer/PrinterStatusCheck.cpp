/*
 * Reads the scheduler's textual state reasons in two separate ways. From isFine, through
 * isInError, printerStatus and jobStatus, they become bits tested against the error masks; from
 * queueCondition, through conditionOf, they become a short list of words. Both ways strip the
 * severity with one helper but keep their own keyword rules, so a new keyword may have to be added
 * to both. Only isFine touches the registry, and it asks for the queue's state only once the
 * session proves open.
 */
#include "till/printer/PrinterStatusCheck.h"

#include <array>
#include <string_view>
#include <utility>

namespace kovra {

namespace {

// IPP state reasons are keywords with an optional severity suffix.
std::string_view withoutSeverity(std::string_view reason) {
    // At most one suffix is cut: "media-empty-error" gives "media-empty", and a keyword without a
    // suffix comes back whole. The result views the caller's string, which must outlive it.
    for (std::string_view suffix : {"-error", "-warning", "-report"}) {
        if (reason.ends_with(suffix))
            return reason.substr(0, reason.size() - suffix.size());
    }
    return reason;
}

constexpr std::array<std::pair<std::string_view, std::uint32_t>, 8> reasonBits{{
    {"media-empty", PrinterStatusCheck::PaperOut},
    {"media-jam", PrinterStatusCheck::PaperJam},
    {"door-open", PrinterStatusCheck::DoorOpen},
    {"cover-open", PrinterStatusCheck::DoorOpen},
    {"offline", PrinterStatusCheck::Offline},
    {"toner-empty", PrinterStatusCheck::NoToner},
    {"output-area-full", PrinterStatusCheck::OutputBinFull},
    {"paused", PrinterStatusCheck::Paused},
}};

// A paused queue counts as offline here, whereas the bit path gives it Paused, which
// printerErrorMask leaves out.
bool meansOffline(std::string_view keyword) {
    return keyword == "offline" || keyword == "connecting-to-device" || keyword == "paused";
}

} // namespace

PrinterCondition PrinterStatusCheck::conditionOf(const QueueState& queue) {
    const bool stopped = queue.state == QueueState::printerStopped;
    bool empty = false, low = false, coverOpen = false, offline = stopped, other = false;
    for (const std::string& reason : queue.reasons) {
        const std::string_view keyword = withoutSeverity(reason);
        if (keyword.starts_with("media-empty") || keyword == "media-needed")
            empty = true;
        else if (keyword == "media-low")
            low = true;
        else if (keyword == "cover-open" || keyword == "door-open")
            coverOpen = true;
        else if (meansOffline(keyword))
            offline = true;
        else if (reason.ends_with("-error"))
            other = true;
    }
    PrinterCondition condition;
    condition.answered = true;
    condition.online = !offline;
    // Low paper is dropped once the paper is out, so the two words never appear together.
    if (empty)
        condition.reasons.emplace_back("media-empty");
    else if (low)
        condition.reasons.emplace_back("media-low");
    if (coverOpen)
        condition.reasons.emplace_back("cover-open");
    // Added even beside a paper or cover reason: a stopped queue with "media-empty-error" yields
    // media-empty and offline-report.
    if (offline)
        condition.reasons.emplace_back("offline-report");
    if (other)
        condition.reasons.emplace_back("other");
    return condition;
}

std::optional<PrinterCondition> PrinterStatusCheck::queueCondition(const std::string& queue) {
    const std::optional<QueueState> state = m_queues.condition(queue);
    if (!state)
        return std::nullopt;
    return conditionOf(*state);
}

std::uint32_t PrinterStatusCheck::printerStatus(const std::vector<std::string>& reasons) {
    std::uint32_t status = 0;
    for (const std::string& reason : reasons) {
        // The suffix has to be tested on the full reason, since the keyword has lost it.
        // "media-empty-error" gives Error | PaperOut = 0x12, "media-empty-warning" only 0x10.
        if (reason.ends_with("-error"))
            status |= Error;
        const std::string_view keyword = withoutSeverity(reason);
        for (const auto& [name, bit] : reasonBits) {
            if (keyword == name)
                status |= bit;
        }
    }
    return status;
}

// A processing job with "media-empty-error" gets JobPrinting, JobError and JobPaperOut: 0x10 | 0x2
// | 0x40 = 0x52.
std::uint32_t PrinterStatusCheck::jobStatus(const QueueState::Job& job) {
    std::uint32_t status = job.state == QueueState::jobProcessing ? std::uint32_t{JobPrinting} : 0u;
    const std::uint32_t reasons = printerStatus(job.reasons);
    if (reasons & (Error | PaperJam | DoorOpen | NoToner | OutputBinFull))
        status |= JobError;
    if (reasons & Offline)
        status |= JobOffline;
    if (reasons & PaperOut)
        status |= JobPaperOut;
    return status;
}

bool PrinterStatusCheck::isInError(const QueueState& condition) {
    if (printerStatus(condition.reasons) & printerErrorMask)
        return true;
    for (const QueueState::Job& job : condition.activeJobs) {
        const std::uint32_t status = jobStatus(job);
        if ((status & JobPrinting) && (status & jobErrorMask))
            return true;
    }
    return false;
}

bool PrinterStatusCheck::isFine(const std::string& printerName) {
    if (!m_printers.findOrCreateSession(printerName).isOpen())
        return true;
    const std::optional<QueueState> condition = m_queues.condition(printerName);
    return !condition || !isInError(*condition);
}

} // namespace kovra
