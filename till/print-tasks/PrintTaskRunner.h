#pragma once

#include "till/print-task-documents/PrintTask.h"
#include "till/print-tasks/JournalTicket.h"
#include "till/print-tasks/SendOutcome.h"
#include "till/print-tasks/TaskTarget.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

class PrintJournal;
class PrinterHealth;
class SpoolerJobConfirmations;
class TaskOutput;

// Runs print task documents through the print journal: every task object of
// a page's document is committed to the journal before anything is sent,
// then each printer's waiting tickets go out in order, oldest first. A
// ticket whose channel does not open waits for the retry worker; one whose
// send failed waits too, and goes out again whole as a reprint; a printer
// that is away or cannot print holds back only its own tickets.
//
// The network links of one run stay open across its tickets (several tickets
// for one address share one connection) and are closed at its end, but for
// those on which a printer is still to confirm tickets (process IDs).
//
// One run at a time: the page's documents and the retry worker's passes
// share the printer entries, the spooler printers and the task links.
class PrintTaskRunner {
public:
    // The line that heads a ticket printed again, in the printer's code page.
    static constexpr std::string_view defaultReprintHeader = "*** 补打 REPRINT ***";

    PrintTaskRunner(TaskOutput& output, PrintJournal& journal, PrinterHealth& health)
        : m_output(output), m_journal(journal), m_health(health) {}

    void setKitchenOutput(KitchenTicketOutput* output) { m_kitchenOutput = output; }
    // Who follows spooler tickets' jobs to the paper; null: none is followed.
    void setSpoolerJobs(SpoolerJobConfirmations* jobs) { m_spoolerJobs = jobs; }
    void setReprintHeader(std::string utf8Header) { m_reprintHeader = std::move(utf8Header); }
    // How a spooler queue is, asked after each ticket handed to it (nullopt
    // when the scheduler does not say).
    using QueueConditionSource = std::function<std::optional<PrinterCondition>(const std::string& queue)>;
    void setQueueConditionSource(QueueConditionSource source) { m_queueCondition = std::move(source); }

    // A document from the page (UTF-8 JSON, as the page's arguments arrive).
    // Returns once its tickets are in the journal and have been tried.
    // Waits while the retry worker runs. What happened is not reported to
    // the page: the journal, the printer's health and standard error say it.
    void runPrintTask(std::string_view utf8Document);

    // For the retry worker, which must not block on the lock (it has to stay
    // interruptible): a lock that may not own the run mutex.
    std::unique_lock<std::mutex> tryLockDocuments() {
        return std::unique_lock(m_documentMutex, std::try_to_lock);
    }
    // Sends the printer's waiting tickets, in order, until one cannot go;
    // the caller holds the lock from tryLockDocuments().
    void sendWaitingTickets(const std::string& printer, const std::unique_lock<std::mutex>& heldDocumentLock);

    std::optional<PrinterCondition> queueCondition(const std::string& queue) const {
        return m_queueCondition ? m_queueCondition(queue) : std::nullopt;
    }

    // The journal's key of a task's printer: the queue name, or the
    // network printer's "address:9100".
    static std::string printerOf(const PrintTask& task);

private:
    void sendPrinterTickets(const std::string& printer);
    // The page's new tickets of the printer, added already claimed.
    void sendClaimedTickets(const std::string& printer, const std::vector<NewTicket>& tickets,
                            const std::vector<std::int64_t>& ids);
    // False when the printer's later tickets must wait.
    bool sendTicket(const JournalTicket& ticket);
    SendOutcome sendTask(const JournalTicket& ticket);
    SendOutcome renderAndClose(const PrintTask& task, const TaskTarget& target);
    void runUnjournaledTask(const PrintTask& task);

    TaskOutput& m_output;
    PrintJournal& m_journal;
    PrinterHealth& m_health;
    KitchenTicketOutput* m_kitchenOutput = nullptr;
    SpoolerJobConfirmations* m_spoolerJobs = nullptr;
    std::string m_reprintHeader{defaultReprintHeader};
    QueueConditionSource m_queueCondition;
    std::mutex m_documentMutex;
};

} // namespace kovra
