// What a spooler job's state means for its ticket, and which tickets are
// followed at all.
#include "till/print-tasks/SpoolerJobConfirmations.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

// Only the id and printer are filled in, because the confirmation checks below read back just
// these two: the id in its tickets, the name as its printer.
JournalTicket spoolerTicket(std::int64_t id) {
    JournalTicket ticket;
    ticket.id = id;
    ticket.printer = "Receipt";
    return ticket;
}

const TaskTarget spoolerTarget{"Receipt", "", TaskTarget::spoolerPrinter};
const SendOutcome sent{SendOutcome::Sent, {}, {}};

TEST(SpoolerJobConfirmationsTest, EachJobStateDecidesTheTicketOrKeepsItFollowed) {
    struct Case {
        JobProgress progress;
        bool decided;
        bool printed;
        const char* why;
    };
    // The expected texts name job 7 because that is the id handed to follow() below; change both
    // together.
    const Case cases[] = {
        {JobProgress::Completed, true, true, ""},
        {JobProgress::Cancelled, true, false, "the spooler's job 7 was cancelled"},
        {JobProgress::Aborted, true, false, "the spooler's job 7 was aborted"},
        {JobProgress::Pending, false, false, ""},
        {JobProgress::Held, false, false, ""},
        {JobProgress::Processing, false, false, ""},
        {JobProgress::Stopped, false, false, ""},
        // Not known for a moment (the scheduler restarts): still followed.
        {JobProgress::Unknown, false, false, ""},
    };
    for (const Case& c : cases) {
        SpoolerJobConfirmations jobs;
        JobProgress answer = c.progress;
        // The lambda captures answer by reference, so assigning to it later changes what this same
        // source reports. An id other than 7 gets Unknown, which decides nothing, so the decided
        // rows also fail if the wrong job is asked about.
        jobs.setJobProgressSource([&](int jobId) { return jobId == 7 ? answer : JobProgress::Unknown; });
        jobs.follow(spoolerTicket(3), spoolerTarget, 7, sent);
        const std::vector<TicketConfirmation> first = jobs.takeConfirmations();
        // This must be an ASSERT: first[0] is read below and does not exist when the list is
        // empty.
        ASSERT_EQ(first.size(), c.decided ? 1u : 0u) << static_cast<int>(c.progress);
        if (c.decided) {
            EXPECT_EQ(first[0].printer, "Receipt");
            EXPECT_EQ(first[0].tickets, std::vector<std::int64_t>{3});
            EXPECT_EQ(first[0].printed, c.printed);
            EXPECT_EQ(first[0].why, c.why);
        }
        // A decided job is asked after no more; a waiting one until it ends.
        answer = JobProgress::Completed;
        // Cancelled gives one confirmation, then none although the job now reads Completed;
        // Pending gives none, then one.
        EXPECT_EQ(jobs.takeConfirmations().size(), c.decided ? 0u : 1u) << static_cast<int>(c.progress);
    }
}

TEST(SpoolerJobConfirmationsTest, OnlyASpoolerTicketWithAJobIsFollowedAndOnlyWithASource) {
    struct Case {
        TaskTarget target;
        int jobId;
        SendOutcome outcome;
        bool withSource;
        const char* why;
    };
    // Each row spoils one condition of a ticket that would otherwise be followed, so a failure
    // points to that condition.
    const Case cases[] = {
        {{"", "127.0.0.1", TaskTarget::networkPrinter}, 7, sent, true, "a network ticket"},
        {spoolerTarget, 0, sent, true, "no job: nothing was sent"},
        {spoolerTarget, 7, {SendOutcome::SendFailed, "x", {}}, true, "a failed send"},
        {spoolerTarget, 7, sent, false, "no scheduler to ask"},
    };
    for (const Case& c : cases) {
        SpoolerJobConfirmations jobs;
        // Completed for every id makes a wrongly followed ticket show up at the first
        // takeConfirmations(), where a waiting state would hide it.
        if (c.withSource)
            jobs.setJobProgressSource([](int) { return JobProgress::Completed; });
        jobs.follow(spoolerTicket(3), c.target, c.jobId, c.outcome);
        EXPECT_TRUE(jobs.takeConfirmations().empty()) << c.why;
    }
}

} // namespace
} // namespace kovra
