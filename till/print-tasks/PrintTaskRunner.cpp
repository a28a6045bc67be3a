#include "till/print-tasks/PrintTaskRunner.h"

#include "platform/system/Diagnostics.h"
#include "platform/text/Codepage.h"
#include "till/print-task-documents/PrintTaskDocument.h"
#include "till/print-tasks/PrintJournal.h"
#include "till/print-tasks/PrinterHealth.h"
#include "till/print-tasks/ProcessIdConfirmation.h"
#include "till/print-tasks/SpoolerJobConfirmations.h"
#include "till/print-tasks/TaskContentRenderer.h"
#include "till/print-tasks/TaskOutput.h"
#include "till/printer/PrinterRegistry.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <vector>

namespace kovra {

namespace {

// The page's way of saying "nothing to print".
constexpr std::string_view emptyDocument = "[]";
TaskTarget targetOf(const PrintTask& task) {
    TaskTarget target{task.printerName, task.address, task.printerType};
    // Network printers all print with the kitchen printers' command set.
    if (task.printerType == TaskTarget::networkPrinter)
        target.key = std::string(PrinterRegistry::kitchenKey);
    return target;
}

// Only what reaches a printer is kept: other types render to nothing.
bool journaled(const PrintTask& task) {
    return task.printerType == TaskTarget::spoolerPrinter || task.printerType == TaskTarget::networkPrinter;
}

bool isNetworkPrinter(const std::string& printer) {
    return networkPrinterAddress(printer).has_value();
}

std::string summaryOf(const PrintTask& task) {
    for (const TaskItem& item : task.contents) {
        if (item.type != TaskItem::Text)
            continue;
        // Item text is GBK, as the document was converted before parsing. A text whose summary is
        // empty is passed over for the next one.
        std::string line = ticketSummary(Codepage::gbkToUtf8(item.content));
        if (!line.empty())
            return line;
    }
    return {};
}

} // namespace

std::string PrintTaskRunner::printerOf(const PrintTask& task) {
    if (task.printerType == TaskTarget::networkPrinter)
        return networkPrinterKey(task.address);
    return task.printerName;
}

void PrintTaskRunner::runPrintTask(std::string_view utf8Document) {
    if (utf8Document == emptyDocument)
        return;
    std::string ansiJson = PrintTaskDocument::toAnsiJson(utf8Document);
    const std::lock_guard lock(m_documentMutex);
    const PrintTaskDocument document(std::move(ansiJson));
    std::vector<NewTicket> tickets;
    std::vector<std::string> printers;
    for (std::size_t i = 0; i < document.tasks().size(); ++i) {
        const PrintTask& task = document.tasks()[i];
        if (!journaled(task)) {
            runUnjournaledTask(task);
            continue;
        }
        tickets.push_back(
            NewTicket{TicketKind::Task, printerOf(task), document.compactJsonOf(i), summaryOf(task)});
        if (std::find(printers.begin(), printers.end(), tickets.back().printer) == printers.end())
            printers.push_back(tickets.back().printer);
    }
    if (tickets.empty()) {
        m_output.closeTaskLinks();
        return;
    }
    // A printer with nothing waiting before them takes the new tickets at
    // once: they are added as claimed, so one commit covers both steps.
    std::vector<std::string> direct;
    for (const std::string& printer : printers) {
        if (!(isNetworkPrinter(printer) && m_health.troubled(printer)) &&
            !m_journal.hasWaitingToSend(printer))
            direct.push_back(printer);
    }
    for (NewTicket& ticket : tickets)
        ticket.sendNow = std::find(direct.begin(), direct.end(), ticket.printer) != direct.end();
    // The tickets go out while their commit is on its way to the disk, and
    // the call returns only once it is there: the page counts on a ticket
    // only after that. Before, a process killed keeps them all the same (the
    // commit is written) and takes them over as reprints; a power cut may
    // lose a ticket that printed, which the page never saw succeed and which,
    // not being in the journal, nothing prints again. A ticket is never on
    // the disk as waiting while it may have printed: the new ones go out only
    // as added already claimed, and a waiting one only after its claim's own
    // durable commit.
    PrintJournal::Added added = m_journal.addBeforeDisk(tickets);
    for (const std::string& printer : printers) {
        if (std::find(direct.begin(), direct.end(), printer) != direct.end())
            sendClaimedTickets(printer, tickets, added.ids);
        else
            sendPrinterTickets(printer);
    }
    m_output.closeTaskLinks();
    added.onDisk.wait();
}

void PrintTaskRunner::sendClaimedTickets(const std::string& printer, const std::vector<NewTicket>& tickets,
                                         const std::vector<std::int64_t>& ids) {
    // These tickets are already marked sending, so each must be settled here: if 11 prints and 12
    // fails, sendTicket settles both, and 13 is given back as not begun.
    bool printerFailed = false;
    for (std::size_t i = 0; i < tickets.size() && i < ids.size(); ++i) {
        if (tickets[i].printer != printer)
            continue;
        if (printerFailed) {
            // Never sent: it waits, in its place, behind the one that failed.
            m_journal.giveBack(ids[i], "an earlier ticket of the printer did not go", false);
            continue;
        }
        JournalTicket ticket;
        static_cast<NewTicket&>(ticket) = tickets[i];
        ticket.id = ids[i];
        ticket.state = TicketState::Sending;
        printerFailed = !sendTicket(ticket);
    }
}

void PrintTaskRunner::sendWaitingTickets(
    const std::string& printer, [[maybe_unused]] const std::unique_lock<std::mutex>& heldDocumentLock) {
    // The lock parameter is the caller's proof that it holds this very mutex; with NDEBUG the
    // check disappears, hence maybe_unused.
    assert(heldDocumentLock.owns_lock() && heldDocumentLock.mutex() == &m_documentMutex);
    sendPrinterTickets(printer);
    m_output.closeTaskLinks();
}

void PrintTaskRunner::sendPrinterTickets(const std::string& printer) {
    // A network printer that said it cannot print gets nothing more until it
    // says it can: what it holds already is at risk enough. A spooler queue
    // keeps its jobs itself.
    if (isNetworkPrinter(printer) && m_health.troubled(printer))
        return;
    // The list is a snapshot, so claim() decides whether a ticket may still go; without it two
    // processes sharing the file could both print it.
    for (const JournalTicket& ticket : m_journal.waitingToSend(printer)) {
        if (!m_journal.claim(ticket.id))
            continue; // discarded meanwhile, or another process took it
        if (!sendTicket(ticket))
            return;
    }
}

bool PrintTaskRunner::sendTicket(const JournalTicket& ticket) {
    SendOutcome outcome{SendOutcome::NotReached, "no way to send kitchen items", {}};
    try {
        if (ticket.kind == TicketKind::Task)
            outcome = sendTask(ticket);
        else if (m_kitchenOutput)
            outcome = m_kitchenOutput->sendKitchenTicket(ticket.body, ticket.reprint);
    } catch (const std::exception& error) {
        outcome = {SendOutcome::SendFailed, error.what(), {}};
    }
    switch (outcome.kind) {
    case SendOutcome::NotReached:
        m_journal.giveBack(ticket.id, outcome.error, false);
        if (isNetworkPrinter(ticket.printer))
            m_health.update(ticket.printer, PrinterCondition::unreachable());
        return false;
    case SendOutcome::SendFailed:
        diagnostic("print-task", "printer " + ticket.printer + " did not take ticket " +
                                     std::to_string(ticket.id) + " whole; it will be printed again");
        m_journal.giveBack(ticket.id, outcome.error, true);
        return false;
    case SendOutcome::InPrinter:
        m_journal.noteUnconfirmed(ticket.id, outcome.error);
        m_health.update(ticket.printer, outcome.condition);
        return false;
    case SendOutcome::AwaitingConfirmation:
        // Stays sending, with nothing for the cashier: the printer will say
        // when it has printed it, and the retry worker hears it.
        m_health.update(ticket.printer, outcome.condition);
        return true;
    case SendOutcome::Sent:
    case SendOutcome::Printed:
        m_journal.finish(ticket.id,
                         outcome.kind == SendOutcome::Printed ? TicketState::Printed : TicketState::Sent);
        m_health.update(ticket.printer, outcome.condition);
        return true;
    }
    return false;
}

SendOutcome PrintTaskRunner::sendTask(const JournalTicket& ticket) {
    std::vector<PrintTask> tasks = PrintTaskDocument::parse(ticket.body);
    if (tasks.empty())
        return {SendOutcome::Sent, "not a task object", {}};
    PrintTask& task = tasks.front();
    if (ticket.reprint)
        task.contents.insert(task.contents.begin(),
                             TaskItem{TaskItem::Text, Codepage::toGbk(m_reprintHeader), 9, {}});
    const TaskTarget target = targetOf(task);
    const int status = m_output.openTaskOutput(target, task.printerModel);
    if (status != PrintTaskStatus::Ok) {
        const std::string error =
            "printer " + ticket.printer + " not reached (status " + std::to_string(status) + ")";
        diagnostic("print-task", error + "; the task waits for a retry");
        return {SendOutcome::NotReached, error, {}};
    }
    SendOutcome outcome =
        askForProcessIdConfirmation(m_output, target, ticket.id, renderAndClose(task, target));
    const int jobId = m_output.takeLastJobId();
    if (m_spoolerJobs)
        m_spoolerJobs->follow(ticket, target, jobId, outcome);
    return outcome;
}

SendOutcome PrintTaskRunner::renderAndClose(const PrintTask& task, const TaskTarget& target) {
    // The result is dropped on purpose: a failure left over from an earlier ticket must not be
    // charged to this one.
    m_output.takeSendFailure();
    // Whatever goes wrong while rendering, the spooler document is ended.
    try {
        TaskContentRenderer(m_output).renderTaskContents(target, task.contents, task.printerWidth);
    } catch (const std::exception& error) {
        diagnostic("print-task", "task for printer " + printerOf(task) + " cut short: " + error.what());
    }
    m_output.closeTaskPrinter(target.key);
    // Asked after closing, so that a failure while ending the document counts too.
    if (m_output.takeSendFailure())
        return {SendOutcome::SendFailed, "the printer did not take every byte", {}};
    if (target.printerType != TaskTarget::networkPrinter) {
        // The scheduler keeps the job and prints it when it can; the queue's
        // condition is for the cashier.
        std::optional<PrinterCondition> condition;
        if (m_queueCondition)
            condition = m_queueCondition(target.key);
        return {SendOutcome::Sent, {}, condition.value_or(PrinterCondition{})};
    }
    // No condition at all means the connection broke, and the ticket is printed again; a condition
    // without an answer means the printer is silent, and the ticket counts as sent.
    const std::optional<PrinterCondition> condition = m_output.afterTicket(target);
    if (!condition)
        return {SendOutcome::SendFailed, "the connection failed before the printer had the whole ticket", {}};
    return outcomeAfterSending(*condition);
}

void PrintTaskRunner::runUnjournaledTask(const PrintTask& task) {
    // No journal ticket stands behind this task, so its outcome is dropped and nothing is tried
    // again.
    const TaskTarget target = targetOf(task);
    if (m_output.openTaskOutput(target, task.printerModel) == PrintTaskStatus::Ok)
        renderAndClose(task, target);
}

} // namespace kovra
