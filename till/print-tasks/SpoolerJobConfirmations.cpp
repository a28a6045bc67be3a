/*
 * Follows spooler jobs from hand-over until they end. follow() adds a job; takeConfirmations()
 * copies the list and the source under the mutex, asks about each job unlocked, then merges the
 * results into m_jobs, which may have grown meanwhile. decided() judges one job: completed,
 * cancelled and aborted jobs yield a confirmation, while one unknown for too long is dropped
 * without any.
 */
#include "till/print-tasks/SpoolerJobConfirmations.h"

#include "platform/system/Diagnostics.h"

#include <algorithm>
#include <utility>

namespace kovra {

void SpoolerJobConfirmations::setJobProgressSource(JobProgressSource source) {
    const std::lock_guard lock(m_mutex);
    m_source = std::move(source);
}

void SpoolerJobConfirmations::follow(const JournalTicket& ticket, const TaskTarget& target, int jobId,
                                     const SendOutcome& outcome) {
    if (target.printerType != TaskTarget::spoolerPrinter || outcome.kind != SendOutcome::Sent || jobId <= 0)
        return;
    const std::lock_guard lock(m_mutex);
    // lastKnown starts at the hand-over, so a job the source does not know at first still gets the
    // full ten minutes.
    if (m_source)
        m_jobs.push_back(FollowedJob{ticket.id, ticket.printer, jobId, std::chrono::steady_clock::now()});
}

std::vector<TicketConfirmation> SpoolerJobConfirmations::takeConfirmations() {
    std::vector<FollowedJob> jobs;
    JobProgressSource source;
    {
        const std::lock_guard lock(m_mutex);
        jobs = m_jobs;
        source = m_source;
    }
    if (jobs.empty() || !source)
        return {};
    // The scheduler is asked without the mutex: a page's ticket is never
    // held up behind a slow answer.
    std::vector<TicketConfirmation> confirmations;
    std::vector<std::int64_t> ended;
    std::vector<FollowedJob> seen;
    for (FollowedJob& job : jobs) {
        if (decided(job, source(job.jobId), confirmations))
            ended.push_back(job.ticket);
        else
            seen.push_back(job);
    }
    const std::lock_guard lock(m_mutex);
    // Jobs are removed by ticket instead of writing the copied list back, which would lose those
    // that follow() added while the mutex was free.
    std::erase_if(
        m_jobs, [&](const FollowedJob& job) { return std::ranges::find(ended, job.ticket) != ended.end(); });
    // decided() renewed lastKnown on the copies only. Without carrying it back, a job pending for
    // half an hour would be dropped at its first Unknown.
    for (FollowedJob& job : m_jobs) {
        for (const FollowedJob& asked : seen) {
            if (asked.ticket == job.ticket)
                job.lastKnown = asked.lastKnown;
        }
    }
    return confirmations;
}

bool SpoolerJobConfirmations::decided(FollowedJob& job, JobProgress progress,
                                      std::vector<TicketConfirmation>& confirmations) {
    const auto now = std::chrono::steady_clock::now();
    const std::string jobName = "the spooler's job " + std::to_string(job.jobId);
    switch (progress) {
    case JobProgress::Completed:
        confirmations.push_back({job.queue, {job.ticket}, true, {}});
        return true;
    case JobProgress::Cancelled:
        confirmations.push_back({job.queue, {job.ticket}, false, jobName + " was cancelled"});
        return true;
    case JobProgress::Aborted:
        confirmations.push_back({job.queue, {job.ticket}, false, jobName + " was aborted"});
        return true;
    case JobProgress::Unknown:
        // Unknown leaves lastKnown as it was: a job last known at minute 0 is kept at minute 9 and
        // dropped at minute 10.
        if (now - job.lastKnown < forgottenAfter)
            return false;
        // Nothing says that it went wrong: the ticket stays sent.
        diagnostic("spooler", "stopped following " + jobName + " of ticket " + std::to_string(job.ticket) +
                                  ": the spooler has not known it for ten minutes");
        return true;
    case JobProgress::Pending:
    case JobProgress::Held:
    case JobProgress::Processing:
    case JobProgress::Stopped:
        job.lastKnown = now;
        return false;
    }
    return false;
}

} // namespace kovra
