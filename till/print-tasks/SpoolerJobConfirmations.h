#pragma once

#include "platform/cups/PrinterQueues.h"
#include "till/print-tasks/JournalTicket.h"
#include "till/print-tasks/SendOutcome.h"
#include "till/print-tasks/TaskTarget.h"
#include "till/print-tasks/TicketConfirmation.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kovra {

// Spooler tickets followed from the scheduler to the paper by their job. A
// ticket the scheduler took is sent: the scheduler keeps the job on its disk
// and prints it when it can, so neither a till that closes nor one that
// crashes may print it again by itself. Once its job has completed it is
// printed. A job cancelled or aborted is held for the cashier: it may have
// printed in part, or someone stopped it on purpose, and printing it again
// by itself could cook a dish twice. A job that waits (pending, held,
// processing, a stopped queue, a scheduler away) leaves its ticket sent and
// off the cashier's list, for printing it again would print it twice once
// the queue goes on.
//
// Asking the scheduler takes no lock of the runner's: the retry worker asks
// between passes, as long after the page's call as the job takes.
class SpoolerJobConfirmations {
public:
    using JobProgressSource = std::function<JobProgress(int jobId)>;
    // A job the scheduler does not know (it forgot it, or does not answer)
    // for this long is no longer followed; its ticket stays sent.
    static constexpr std::chrono::minutes forgottenAfter{10};

    // Without a source spooler tickets are sent once the scheduler has them.
    void setJobProgressSource(JobProgressSource source);

    // After a spooler ticket: follows the job of one the scheduler took
    // (a Sent outcome).
    void follow(const JournalTicket& ticket, const TaskTarget& target, int jobId, const SendOutcome& outcome);

    // Asks where every followed job is; the tickets whose jobs ended.
    std::vector<TicketConfirmation> takeConfirmations();

private:
    struct FollowedJob {
        std::int64_t ticket = 0;
        std::string queue;
        int jobId = 0;
        std::chrono::steady_clock::time_point lastKnown;
    };
    // Whether the job is decided; if so its confirmation is added.
    bool decided(FollowedJob& job, JobProgress progress, std::vector<TicketConfirmation>& confirmations);

    std::mutex m_mutex;
    JobProgressSource m_source;
    std::vector<FollowedJob> m_jobs;
};

} // namespace kovra
