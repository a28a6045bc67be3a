/*
 * Checks the placement forFrameName gives on a 1366 by 768 screen: one exact name opens unframed
 * at x = 1366, just past the right edge, and the other names tested open framed at the origin.
 */
#include "browser/PopupPlacement.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

TEST(PopupPlacement, FollowsTheTableOfFrameNames) {
    // The width is also the expected x of the customer display, so change both together.
    const ScreenSize primary{1366, 768};
    struct Case {
        const char* frameName;
        PopupPlacement expected;
    } cases[] = {
        {"顾客显示",
         {.framed = false, .ownedByOpener = true, .x = 1366, .y = 0, .width = 1366, .height = 768}},
        {"", {.framed = true, .ownedByOpener = false, .x = 0, .y = 0, .width = 1366, .height = 768}},
        {"report", {.framed = true, .ownedByOpener = false, .x = 0, .y = 0, .width = 1366, .height = 768}},
        // Only the exact name is the customer display.
        {"顾客显示 ", {.framed = true, .ownedByOpener = false, .x = 0, .y = 0, .width = 1366, .height = 768}},
        {"顾客", {.framed = true, .ownedByOpener = false, .x = 0, .y = 0, .width = 1366, .height = 768}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PopupPlacement::forFrameName(c.frameName, primary), c.expected) << c.frameName;
}

} // namespace
} // namespace kovra
