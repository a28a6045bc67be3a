#include "browser/PageProcessEnd.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using namespace std::chrono_literals;
using Clock = PageReloadBackoff::Clock;

TEST(PageReloadBackoffTest, ReloadsAtOnceThenAfterGrowingPausesThenGivesUp) {
    PageReloadBackoff backoff;
    const Clock::time_point start{};
    EXPECT_EQ(backoff.nextReload(start), 0ms);
    EXPECT_EQ(backoff.nextReload(start + 1s), 2000ms);
    EXPECT_EQ(backoff.nextReload(start + 4s), 5000ms);
    EXPECT_EQ(backoff.nextReload(start + 10s), std::nullopt);
    // Still dying: no more reloads until the page has had a stable run.
    EXPECT_EQ(backoff.nextReload(start + 20s), std::nullopt);
}

TEST(PageReloadBackoffTest, TheErrorPageIsShownOncePerRow) {
    PageReloadBackoff backoff;
    const Clock::time_point start{};
    for (auto at : {0s, 1s, 4s})
        backoff.nextReload(start + at);
    ASSERT_EQ(backoff.nextReload(start + 10s), std::nullopt);
    EXPECT_TRUE(backoff.errorPageDue());
    // The error page's own process died too: nothing more, however often.
    ASSERT_EQ(backoff.nextReload(start + 11s), std::nullopt);
    EXPECT_FALSE(backoff.errorPageDue());
    EXPECT_FALSE(backoff.errorPageDue());
    // After a stable run a new row may end with the error page again.
    for (auto at : {0s, 1s, 4s})
        backoff.nextReload(start + 11s + PageReloadBackoff::stableRun + at);
    ASSERT_EQ(backoff.nextReload(start + 21s + PageReloadBackoff::stableRun), std::nullopt);
    EXPECT_TRUE(backoff.errorPageDue());
}

TEST(PageReloadBackoffTest, APageThatRanLongEnoughStartsANewRow) {
    PageReloadBackoff backoff;
    const Clock::time_point start{};
    backoff.nextReload(start);
    backoff.nextReload(start + 1s);
    backoff.nextReload(start + 4s);
    EXPECT_EQ(backoff.nextReload(start + 4s + PageReloadBackoff::stableRun), 0ms);
    EXPECT_EQ(backoff.nextReload(start + 5s + PageReloadBackoff::stableRun), 2000ms);
}

} // namespace
} // namespace kovra
