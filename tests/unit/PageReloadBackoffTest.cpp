#include "till/shell/PageProcessEnd.h"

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
