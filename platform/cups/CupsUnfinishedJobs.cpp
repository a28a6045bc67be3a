/*
 * Finds and cancels the current user's jobs of a given name that still wait for document data. One
 * connection serves the whole run: the unfinished jobs are listed, copied into summaries, filtered
 * by name and state reason, and cancelled one by one. A job of that name that is still being sent
 * matches too, so the call belongs before such a job is started.
 */
#include "platform/cups/CupsUnfinishedJobs.h"

#include "platform/cups/CupsConnection.h"
#include "platform/system/Diagnostics.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kovra {

using namespace CupsConnection;

namespace {

struct JobSummary {
    // 0 means that no job-id has been read yet; jobsOf drops such an entry.
    int id = 0;
    std::string name;
    std::vector<std::string> reasons;
};

// A job still receiving documents: created, its last document not yet in.
bool isIncoming(const JobSummary& job) {
    return std::find(job.reasons.begin(), job.reasons.end(), "job-incoming") != job.reasons.end();
}

// The end of the response is handled like a separator, so the last job needs no code after the
// loop. With job-id 41, a separator and job-id 42, job 41 is stored at the separator and 42 at the
// end.
std::vector<JobSummary> jobsOf(ipp_t* response) {
    std::vector<JobSummary> jobs;
    JobSummary job;
    // Jobs follow one another as attribute groups, separated by a group tag of zero.
    for (ipp_attribute_t* attribute = ippFirstAttribute(response);; attribute = ippNextAttribute(response)) {
        if (!attribute || ippGetGroupTag(attribute) != IPP_TAG_JOB) {
            if (job.id)
                jobs.push_back(std::move(job));
            // The summary may just have been moved from, so it is built anew before the next group
            // fills it.
            job = JobSummary{};
            if (!attribute)
                return jobs;
            continue;
        }
        const std::string_view name = ippGetName(attribute) ? ippGetName(attribute) : "";
        if (name == "job-id")
            job.id = ippGetInteger(attribute, 0);
        else if (name == "job-name" && ippGetString(attribute, 0, nullptr))
            job.name = ippGetString(attribute, 0, nullptr);
        else if (name == "job-state-reasons")
            job.reasons = keywords(attribute);
    }
}

IppMessage unfinishedJobs(http_t* connection) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    // This URI names the scheduler as a whole, so the jobs of all its queues are listed.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    // my-jobs is judged by this user name, so the two have to be sent together.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
    // The name and the reasons must be asked for: by default the answer holds little more than the
    // job's id and URI, and cancel would match nothing.
    requestAttributes(request, {"job-id", "job-name", "job-state-reasons"});
    return perform(connection, request);
}

bool cancelJob(http_t* connection, int id) {
    ipp_t* request = ippNewRequest(IPP_OP_CANCEL_JOB);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return perform(connection, request) != nullptr;
}

} // namespace

int CupsUnfinishedJobs::cancel(std::string_view jobName) {
    const Connection connection = connectToScheduler();
    if (!connection)
        return -1;
    const IppMessage response = unfinishedJobs(connection.get());
    if (!response)
        return -1;
    int cancelled = 0;
    // The summaries are copies, so cancelling a job does not disturb the list being walked.
    for (const JobSummary& job : jobsOf(response.get())) {
        if (job.name != jobName || !isIncoming(job))
            continue;
        if (cancelJob(connection.get(), job.id)) {
            diagnostic("spooler", "cancelled unfinished job " + std::to_string(job.id));
            ++cancelled;
        } else {
            diagnostic("spooler", "could not cancel unfinished job " + std::to_string(job.id) + ": " +
                                      cupsLastErrorString());
        }
    }
    // Counts confirmed cancellations only: 0 can mean that nothing matched or that every attempt
    // failed.
    return cancelled;
}

} // namespace kovra
