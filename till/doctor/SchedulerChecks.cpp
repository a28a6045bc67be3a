/*
 * Reports whether the CUPS scheduler answers and, if so, the state of each of its queues.
 * scheduler() asks for the queue names and puts its own finding first; queueCheck() then adds one
 * finding per name, in the order the names came.
 */
#include "platform/cups/PrinterQueues.h"
#include "till/doctor/DoctorChecks.h"
#include "till/printer/PrinterStatusCheck.h"

#include <cstdlib>

namespace kovra {

namespace {

std::string schedulerName() {
    const char* server = std::getenv("CUPS_SERVER");
    // An empty CUPS_SERVER counts as unset.
    return server && *server ? std::string("the scheduler at ") + server : std::string("the local scheduler");
}

std::string stateName(int state) {
    // 3 and 4 are the IPP printer-state values for idle and processing; a value without a case is
    // shown as its number.
    switch (state) {
    case 3:
        return "idle";
    case 4:
        return "processing";
    case QueueState::printerStopped:
        return "stopped";
    default:
        return "state " + std::to_string(state);
    }
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : ", ") + word;
    // A queue without reasons thus reads "idle; reasons: none" and not as a text that breaks off.
    return text.empty() ? std::string("none") : text;
}

DoctorCheck queueCheck(PrinterQueues& queues, const std::string& name) {
    DoctorCheck check("queue " + name);
    const std::optional<QueueState> state = queues.condition(name);
    if (!state) {
        check.status = DoctorCheck::Status::Fail;
        check.detail = "the scheduler does not tell its state";
        return check;
    }
    check.reasons = state->reasons;
    check.numbers = {{"printerState", state->state}, {"activeJobs", std::ssize(state->activeJobs)}};
    check.detail = stateName(state->state) + "; reasons: " + joined(state->reasons);
    if (!state->activeJobs.empty())
        check.detail += "; " + std::to_string(state->activeJobs.size()) + " jobs not finished";
    // Judged as the till judges a spooler printer for the cashier.
    const PrinterCondition condition = PrinterStatusCheck::conditionOf(*state);
    // The status changes only on trouble: not ready is a failure, with or without reasons, and
    // ready with reasons is a warning. Otherwise it stays as constructed.
    if (!condition.readyToPrint())
        check.status = DoctorCheck::Status::Fail;
    else if (!condition.reasons.empty())
        check.status = DoctorCheck::Status::Warn;
    return check;
}

} // namespace

std::vector<DoctorCheck> DoctorChecks::scheduler(PrinterQueues& queues) {
    DoctorCheck scheduler("cups scheduler");
    const std::optional<std::vector<std::string>> names = queues.printerNames();
    // No list means no answer, and then no queue is asked. An empty list is an answer: it gives
    // the single finding with "0 queues".
    if (!names) {
        scheduler.status = DoctorCheck::Status::Fail;
        scheduler.detail = schedulerName() + " does not answer: nothing prints through the spooler";
        return {scheduler};
    }
    scheduler.detail = schedulerName() + " answers; " + std::to_string(names->size()) + " queues";
    scheduler.numbers = {{"queues", std::ssize(*names)}};
    std::vector<DoctorCheck> checks{scheduler};
    for (const std::string& name : *names)
        checks.push_back(queueCheck(queues, name));
    return checks;
}

} // namespace kovra
