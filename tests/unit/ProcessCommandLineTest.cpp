/*
 * Checks which arguments count as switches and how their values are read, including repeated ones.
 */
#include "browser/ProcessCommandLine.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

TEST(ProcessCommandLine, ReadsSwitchesWithAndWithoutValues) {
    const ProcessCommandLine line({"--multi-threaded-message-loop", "--url=http://x/", "plain",
                                   "--trusted-origin=a", "--trusted-origin=b", "--", "-x"});
    EXPECT_TRUE(line.hasSwitch("multi-threaded-message-loop"));
    EXPECT_EQ(line.switchValue("multi-threaded-message-loop"), "");
    EXPECT_EQ(line.switchValue("url"), "http://x/");
    // Neither plain words nor single-dash arguments are switches, and a name must match in full,
    // not just by its beginning.
    EXPECT_FALSE(line.hasSwitch("plain"));
    EXPECT_FALSE(line.hasSwitch("x"));
    EXPECT_FALSE(line.hasSwitch("multi-threaded"));
    EXPECT_EQ(line.switchValues("trusted-origin"), (std::vector<std::string>{"a", "b"}));
}

} // namespace
} // namespace kovra
