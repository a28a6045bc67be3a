#include "till/printer/PrinterStatusCheck.h"

#include <array>
#include <string_view>
#include <utility>

namespace kovra {

namespace {

// IPP state reasons are keywords with an optional severity suffix.
std::string_view withoutSeverity(std::string_view reason) {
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

} // namespace

std::uint32_t PrinterStatusCheck::printerStatus(const std::vector<std::string>& reasons) {
    std::uint32_t status = 0;
    for (const std::string& reason : reasons) {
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

std::uint32_t PrinterStatusCheck::jobStatus(const QueueCondition::Job& job) {
    std::uint32_t status = job.state == QueueCondition::jobProcessing ? std::uint32_t{JobPrinting} : 0u;
    const std::uint32_t reasons = printerStatus(job.reasons);
    if (reasons & (Error | PaperJam | DoorOpen | NoToner | OutputBinFull))
        status |= JobError;
    if (reasons & Offline)
        status |= JobOffline;
    if (reasons & PaperOut)
        status |= JobPaperOut;
    return status;
}

bool PrinterStatusCheck::isInError(const QueueCondition& condition) {
    if (printerStatus(condition.reasons) & printerErrorMask)
        return true;
    for (const QueueCondition::Job& job : condition.activeJobs) {
        const std::uint32_t status = jobStatus(job);
        if ((status & JobPrinting) && (status & jobErrorMask))
            return true;
    }
    return false;
}

bool PrinterStatusCheck::isFine(const std::string& printerName) {
    if (!m_printers.findOrCreateSession(printerName).isOpen())
        return true;
    const std::optional<QueueCondition> condition = m_queues.condition(printerName);
    return !condition || !isInError(*condition);
}

} // namespace kovra
