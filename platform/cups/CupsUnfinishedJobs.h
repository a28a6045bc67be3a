#pragma once

#include <string_view>

namespace kovra {

// Jobs that a process which died while printing left waiting for their
// documents. The scheduler holds such a job for its multiple-operation
// time-out (15 minutes by default) before it gives up on it; the ticket in it
// can never print whole, so the till cancels it at once.
class CupsUnfinishedJobs {
public:
    // Cancels the current user's jobs named `jobName` that are still waiting
    // for or receiving their documents. Answers how many were cancelled, or
    // -1 when the scheduler could not be asked.
    static int cancel(std::string_view jobName);
};

} // namespace kovra
