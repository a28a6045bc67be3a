#include "till/shell/ServiceLifecycle.h"

#include "tests/fixtures/RecordingServiceNotifier.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using Messages = std::vector<std::string>;

// What earlier tests of this program left for the default main loop.
void drainMainLoop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

TEST(ServiceLifecycle, ReadyOnTheFirstLoadOnlyAndStoppingOnce) {
    test::RecordingServiceNotifier notifier;
    {
        ServiceLifecycle service(notifier);
        service.tillPageLoaded();
        // A reload after the page process died, or the error page.
        service.tillPageLoaded();
        service.ending();
    }
    EXPECT_EQ(notifier.messages, (Messages{"ready", "stopping"}));
}

TEST(ServiceLifecycle, ATillThatEndsBeforeItsPageLoadedStillSaysItIsStopping) {
    test::RecordingServiceNotifier notifier;
    { ServiceLifecycle service(notifier); }
    EXPECT_EQ(notifier.messages, Messages{"stopping"});
}

std::size_t pings(const test::RecordingServiceNotifier& notifier) {
    return static_cast<std::size_t>(
        std::count(notifier.messages.begin(), notifier.messages.end(), "watchdog"));
}

TEST(ServiceLifecycle, PingsComeFromTheMainLoopUntilTheTillEnds) {
    test::RecordingServiceNotifier notifier;
    notifier.timeout = std::chrono::milliseconds(2);
    drainMainLoop();
    ServiceLifecycle service(notifier);
    EXPECT_EQ(pings(notifier), 0u) << "a ping without the main loop turning";
    while (pings(notifier) < 3)
        g_main_context_iteration(nullptr, TRUE);
    service.ending();
    // The timer is gone: nothing is left for the loop to run.
    EXPECT_FALSE(g_main_context_pending(nullptr));
    EXPECT_EQ(notifier.messages.back(), "stopping");
}

TEST(ServiceLifecycle, NoWatchdogNoTimer) {
    test::RecordingServiceNotifier notifier;
    drainMainLoop();
    ServiceLifecycle service(notifier);
    EXPECT_FALSE(g_main_context_pending(nullptr));
}

} // namespace
} // namespace kovra
