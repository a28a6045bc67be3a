/*
 * Asks the scheduler which printers it has, how a queue stands and how far a job has got. Each of
 * these questions opens a connection, builds an IPP request, hands it to perform, which consumes
 * it, and reads the attributes of the response. When the connection or a request fails, the answer
 * is nullopt or Unknown, so a caller can tell a missing list from an empty one.
 */
#include "platform/cups/CupsPrinterQueues.h"

#include "platform/cups/CupsConnection.h"

#include <cups/cups.h>
#include <memory>
#include <string>

namespace kovra {

using namespace CupsConnection;

namespace {

std::string printerUri(std::string_view printerName) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     std::string(printerName).c_str());
    return uri;
}

// Collects attributes into one job until an attribute outside the job group ends it. With
// job-state 5, a separator and job-state 3, the first job is stored at the separator and the
// second after the loop, as no separator follows it. The inJob flag keeps the operation attributes
// at the front from adding an empty job.
std::vector<QueueState::Job> jobsOf(ipp_t* response) {
    std::vector<QueueState::Job> jobs;
    QueueState::Job job;
    bool inJob = false;
    // Jobs follow one another as attribute groups, separated by a group tag of zero.
    for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute;
         attribute = ippNextAttribute(response)) {
        if (ippGetGroupTag(attribute) != IPP_TAG_JOB) {
            if (inJob)
                jobs.push_back(job);
            // Without this reset, a job that lacks an attribute would take over the value of the
            // job before it.
            job = {};
            inJob = false;
            continue;
        }
        inJob = true;
        const std::string name = ippGetName(attribute) ? ippGetName(attribute) : "";
        if (name == "job-state")
            job.state = ippGetInteger(attribute, 0);
        else if (name == "job-state-reasons")
            job.reasons = keywords(attribute);
    }
    if (inJob)
        jobs.push_back(job);
    return jobs;
}

// Maps the IPP job-state, whose values start at 3. The 0 that ippGetInteger gives for a missing
// attribute therefore ends up as Unknown.
JobProgress progressOf(int jobState) {
    switch (jobState) {
    case IPP_JSTATE_PENDING:
        return JobProgress::Pending;
    case IPP_JSTATE_HELD:
        return JobProgress::Held;
    case IPP_JSTATE_PROCESSING:
        return JobProgress::Processing;
    case IPP_JSTATE_STOPPED:
        return JobProgress::Stopped;
    case IPP_JSTATE_CANCELED:
        return JobProgress::Cancelled;
    case IPP_JSTATE_ABORTED:
        return JobProgress::Aborted;
    case IPP_JSTATE_COMPLETED:
        return JobProgress::Completed;
    default:
        return JobProgress::Unknown;
    }
}

} // namespace

CupsPrinterQueues& CupsPrinterQueues::shared() {
    static CupsPrinterQueues queues;
    return queues;
}

// No request is sent: an accepted connection is enough, and the temporary closes it again before
// the method returns.
bool CupsPrinterQueues::schedulerAvailable() {
    return connectToScheduler() != nullptr;
}

std::optional<std::vector<std::string>> CupsPrinterQueues::printerNames() {
    const Connection connection = connectToScheduler();
    if (!connection)
        return std::nullopt;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    requestAttributes(request, {"printer-name"});
    // Null stands for a failed request as well as for an empty printer list. cupsLastError tells
    // them apart, so no other libcups call belongs between this one and that check.
    const IppMessage response = perform(connection.get(), request);
    // No printers at all is an error answer of the scheduler ("not found").
    if (!response)
        return cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? std::optional(std::vector<std::string>{})
                                                             : std::nullopt;
    std::vector<std::string> names;
    // Each printer has its own attribute group, and the search goes on from the response's current
    // position. Another search of the same response inside the loop would move that position.
    for (ipp_attribute_t* attribute = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME);
         attribute; attribute = ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME))
        names.emplace_back(ippGetString(attribute, 0, nullptr));
    return names;
}

// Puts the printer's own state and its unfinished jobs together from two requests on one
// connection. If either fails the answer is nullopt, never half a state. The answers are taken one
// after the other, so a job may end between them.
std::optional<QueueState> CupsPrinterQueues::condition(std::string_view printerName) {
    const Connection connection = connectToScheduler();
    if (!connection)
        return std::nullopt;
    const std::string uri = printerUri(printerName);

    ipp_t* printerRequest = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(printerRequest, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    requestAttributes(printerRequest, {"printer-state", "printer-state-reasons"});
    const IppMessage printer = perform(connection.get(), printerRequest);
    if (!printer)
        return std::nullopt;
    QueueState condition;
    // A missing attribute does not fail the question: the state becomes 0 and the reasons stay
    // empty.
    condition.state = ippGetInteger(ippFindAttribute(printer.get(), "printer-state", IPP_TAG_ENUM), 0);
    condition.reasons = keywords(ippFindAttribute(printer.get(), "printer-state-reasons", IPP_TAG_KEYWORD));

    ipp_t* jobsRequest = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(jobsRequest, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(jobsRequest, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
    requestAttributes(jobsRequest, {"job-id", "job-state", "job-state-reasons"});
    const IppMessage jobs = perform(connection.get(), jobsRequest);
    if (!jobs)
        return std::nullopt;
    condition.activeJobs = jobsOf(jobs.get());
    return condition;
}

JobProgress CupsPrinterQueues::jobProgress(int jobId) {
    // Job ids start at 1. CupsPrinter reports 0 when its last job was cancelled for want of a
    // page, and that is answered here without asking the scheduler.
    if (jobId <= 0)
        return JobProgress::Unknown;
    const Connection connection = connectToScheduler();
    if (!connection)
        return JobProgress::Unknown;
    char jobUri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, jobUri, sizeof jobUri, "ipp", nullptr, "localhost", 0, "/jobs/%d",
                     jobId);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, jobUri);
    requestAttributes(request, {"job-state"});
    const IppMessage job = perform(connection.get(), request);
    if (!job)
        return JobProgress::Unknown;
    return progressOf(ippGetInteger(ippFindAttribute(job.get(), "job-state", IPP_TAG_ENUM), 0));
}

} // namespace kovra
