#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// Where a job is, by its IPP job-state; Unknown when the scheduler does not
// answer or knows no such job.
enum class JobProgress { Unknown, Pending, Held, Processing, Stopped, Completed, Cancelled, Aborted };

// What the print scheduler says about one printer: its IPP printer-state
// (3 idle, 4 processing, 5 stopped) and printer-state-reasons keywords
// ("media-empty-error", "paused", ...), and its jobs not yet completed.
struct QueueState {
    struct Job {
        int state = 0; // IPP job-state: 3 pending ... 5 processing ...
        std::vector<std::string> reasons;
    };
    static constexpr int jobProcessing = 5;
    static constexpr int printerStopped = 5;

    int state = 0;
    std::vector<std::string> reasons;
    std::vector<Job> activeJobs;
};

// The print scheduler's printers, as opposed to printing on one of them.
class PrinterQueues {
public:
    virtual ~PrinterQueues() = default;

    // The scheduler answers.
    virtual bool schedulerAvailable() = 0;
    // The printer queues in the scheduler's order; nothing when it cannot be asked.
    virtual std::optional<std::vector<std::string>> printerNames() = 0;
    // Nothing when the printer or its jobs cannot be read.
    virtual std::optional<QueueState> condition(std::string_view printerName) = 0;
    // Where the job of that number is (its number as the spooler gave it).
    virtual JobProgress jobProgress(int jobId) = 0;
};

} // namespace kovra
