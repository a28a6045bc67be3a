/*
 * Checks the network printers among the given names, all at once, and turns each result into a
 * finding. networkPrinters() starts one task per address and then collects the results in the
 * order of the names, whichever printer is done first. checkOf() grades a result from its
 * connection, its answer and its reasons.
 */
#include "platform/network/TcpNetwork.h"
#include "till/doctor/DoctorChecks.h"
#include "till/network-printers/PrinterStatusQuery.h"
#include "till/print-tasks/JournalTicket.h"

#include <future>

namespace kovra {

namespace {

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : ", ") + word;
    return text;
}

DoctorCheck checkOf(const std::string& printer, const PrinterCondition& condition) {
    DoctorCheck check("printer " + printer);
    check.reasons = condition.reasons;
    // The order of the cases matters: readiness is judged only once the printer has answered. A
    // printer that is ready but gives reasons is a warning, not a failure.
    if (!condition.answered && !condition.online) {
        check.status = DoctorCheck::Status::Fail;
        check.detail = "does not take a connection";
    } else if (!condition.answered) {
        // Cheap printers ignore the status requests: all the till can know.
        check.status = DoctorCheck::Status::Warn;
        check.detail = "takes connections but gives no status";
    } else if (!condition.readyToPrint()) {
        check.status = DoctorCheck::Status::Fail;
        check.detail = "cannot print: " + joined(condition.reasons);
    } else {
        check.status = condition.reasons.empty() ? DoctorCheck::Status::Ok : DoctorCheck::Status::Warn;
        check.detail = condition.reasons.empty() ? "ready" : "ready; " + joined(condition.reasons);
    }
    return check;
}

} // namespace

std::vector<DoctorCheck> DoctorChecks::networkPrinters(const std::vector<std::string>& printers,
                                                       TcpNetwork& network, std::chrono::milliseconds limit) {
    // Half the limit to connect, half for the answers: a printer that is
    // away costs its limit once, and all are asked at the same time.
    const NetTimeouts timeouts{.connect = limit / 2, .sendStall = limit / 2};
    std::vector<std::pair<std::string, std::future<PrinterCondition>>> asked;
    for (const std::string& printer : printers) {
        const std::optional<std::string> address = networkPrinterAddress(printer);
        // A name without a network address is left out and gets no finding.
        if (!address)
            continue;
        // The async policy forces a thread per printer; a deferred task would run only at get(),
        // and the waits would add up. The network is held by reference, so it must outlive the
        // tasks, which it does because the futures are waited for before this method returns. With
        // a limit of 2000 ms, connecting and answering get 1000 ms each.
        asked.emplace_back(printer,
                           std::async(std::launch::async, [&network, timeouts, limit, at = *address] {
                               return probePrinter(network, at, timeouts, limit / 2);
                           }));
    }
    std::vector<DoctorCheck> checks;
    checks.reserve(asked.size());
    for (auto& [printer, condition] : asked)
        checks.push_back(checkOf(printer, condition.get()));
    return checks;
}

} // namespace kovra
