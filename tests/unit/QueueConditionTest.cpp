// A spooler queue's state and reasons told in the words of the network
// printers' status.
#include "till/printer/PrinterStatusCheck.h"

#include "tests/fixtures/PrinterConditionPrinter.h"
#include "tests/fixtures/ScriptedPrinterQueues.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using Reasons = std::vector<std::string>;

constexpr int idle = 3;
constexpr int processing = 4;
constexpr int stopped = 5;

// A queue counts as offline when it is stopped, reports offline-report, or is still
// connecting-to-device; paper and cover reasons alone leave it online. Severity endings are
// ignored for the reasons known by name, while an unnamed reason becomes "other" only if it ends
// in -error: media-jam-error does, media-jam-warning does not. The output order is fixed and does
// not follow the queue's: in the last case other-error comes in first and "other" goes out last.
TEST(QueueConditionTest, StateAndReasonsAreToldAsTheNetworkPrintersTellThem) {
    const struct {
        int state;
        Reasons queueReasons;
        bool online;
        Reasons reasons;
        const char* why;
    } cases[] = {
        {idle, {"none"}, true, {}, "idle and well"},
        {processing, {}, true, {}, "printing, no reasons at all"},
        {stopped, {"paused"}, false, {"offline-report"}, "paused by an administrator"},
        {stopped, {"none"}, false, {"offline-report"}, "stopped without a reason"},
        {idle, {"offline-report"}, false, {"offline-report"}, "the backend finds the printer offline"},
        {processing, {"connecting-to-device"}, false, {"offline-report"}, "the device does not answer"},
        {idle, {"media-empty-error"}, true, {"media-empty"}, "paper out"},
        {idle, {"media-empty-warning"}, true, {"media-empty"}, "paper out, any severity"},
        {idle, {"media-empty-tray-1-error"}, true, {"media-empty"}, "an empty tray"},
        {idle, {"media-needed-report"}, true, {"media-empty"}, "paper needed"},
        {idle, {"media-low-report"}, true, {"media-low"}, "paper running low"},
        {idle, {"media-low-warning", "media-empty-error"}, true, {"media-empty"}, "empty wins over low"},
        {idle, {"cover-open-report"}, true, {"cover-open"}, "cover open"},
        {idle, {"door-open-error"}, true, {"cover-open"}, "a door is a cover"},
        {idle, {"media-jam-error"}, true, {"other"}, "an error not named"},
        {idle,
         {"toner-low-warning", "marker-supply-low-report", "media-jam-warning"},
         true,
         {},
         "warnings and reports not named stay out"},
        {stopped,
         {"other-error", "paused", "door-open-report", "media-empty-error", "offline-report"},
         false,
         {"media-empty", "cover-open", "offline-report", "other"},
         "everything at once: named once each, in order"},
    };
    for (const auto& c : cases) {
        const PrinterCondition condition =
            PrinterStatusCheck::conditionOf(QueueState{c.state, c.queueReasons, {}});
        // Even an offline queue has answered: a given state is itself the scheduler's answer.
        EXPECT_TRUE(condition.answered) << c.why;
        EXPECT_EQ(condition.online, c.online) << c.why;
        EXPECT_EQ(condition.reasons, c.reasons) << c.why;
    }
}

// A silent scheduler must stay distinct from an offline printer, so it yields nullopt and not a
// condition with online set to false.
TEST(QueueConditionTest, ASchedulerThatDoesNotAnswerGivesNoCondition) {
    PrinterRegistry printers;
    test::ScriptedPrinterQueues queues;
    PrinterStatusCheck check(printers, queues);
    queues.printerCondition.reset();
    EXPECT_EQ(check.queueCondition("Counter"), std::nullopt);

    // The same check object is asked again, so the earlier nullopt must not stick. A stopped,
    // paused queue now gives answered true, online false and offline-report.
    queues.printerCondition = QueueState{stopped, {"paused"}, {}};
    EXPECT_EQ(check.queueCondition("Counter"), (PrinterCondition{true, false, {"offline-report"}}));
    // One entry for each call, the unanswered one included: a silent scheduler is not asked a
    // second time, and no result is reused.
    EXPECT_EQ(queues.asked, (std::vector<std::string>{"Counter", "Counter"}));
}

} // namespace
} // namespace kovra
