// Jobs left behind by a process that died while it was sending a ticket,
// against a private CUPS scheduler.
#include "platform/cups/CupsUnfinishedJobs.h"

#include "tests/fixtures/PrivateCups.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

namespace kovra {
namespace {

// What a page process that dies in the middle of a ticket leaves behind: a
// job whose document was started, partly written and never finished.
int abandonJob(const std::string& server, const char* title) {
    const auto colon = server.rfind(':');
    http_t* connection = httpConnect2(server.substr(0, colon).c_str(), std::stoi(server.substr(colon + 1)),
                                      nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 3000, nullptr);
    if (!connection)
        return 0;
    const int job = cupsCreateJob(connection, "Counter", title, 0, nullptr);
    if (job > 0 &&
        cupsStartDocument(connection, "Counter", job, title, CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE)
        cupsWriteRequestData(connection, "\x1b@half a ticket", 15);
    httpClose(connection);
    return job;
}

ipp_jstate_t jobState(int id) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Counter", 0, CUPS_WHICHJOBS_ALL);
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id == id)
            state = jobs[i].state;
    }
    cupsFreeJobs(count, jobs);
    return state;
}

TEST(CupsUnfinishedJobsTest, CancelsOnlyTheUnfinishedJobsOfTheGivenName) {
    test::PrivateCups cups;
    ASSERT_TRUE(cups.running()) << cups.lastError();
    // Nothing listens there: no job may reach the device.
    ASSERT_TRUE(cups.addRawQueue("Counter", "socket://127.0.0.43:9100"));

    const int till = abandonJob(cups.server(), "My Document");
    const int other = abandonJob(cups.server(), "Another program's job");
    ASSERT_GT(till, 0) << cups.errorLog();
    ASSERT_GT(other, 0) << cups.errorLog();

    EXPECT_EQ(CupsUnfinishedJobs::cancel("My Document"), 1);
    EXPECT_EQ(jobState(till), IPP_JSTATE_CANCELED);
    EXPECT_LT(jobState(other), IPP_JSTATE_STOPPED);
    // Nothing is left of the till's to cancel a second time.
    EXPECT_EQ(CupsUnfinishedJobs::cancel("My Document"), 0);

    EXPECT_EQ(CupsUnfinishedJobs::cancel("Another program's job"), 1);
}

TEST(CupsUnfinishedJobsTest, AnswersMinusOneWhenNoSchedulerAnswers) {
    // The discard port of loopback: nothing listens there.
    cupsSetServer("127.0.0.1:9");
    EXPECT_EQ(CupsUnfinishedJobs::cancel("My Document"), -1);
    cupsSetServer(nullptr);
}

} // namespace
} // namespace kovra
