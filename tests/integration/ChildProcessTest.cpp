// Starting a child whose set-up cannot be completed: nothing starts, the
// caller gets its failure path, and one line says why.
#include "platform/processes/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/resource.h>

namespace kovra {
namespace {

// With the descriptor limit at the three standard ones, the step that closes
// every other descriptor in the child cannot be described (and a pipe for the
// child's output cannot be made). Left unchecked, the child would start with
// every descriptor of its parent.
void spawnWithOnlyTheStandardDescriptors(bool captureOutput) {
    const rlimit three{3, 3};
    if (setrlimit(RLIMIT_NOFILE, &three) != 0)
        std::_Exit(2);
    SpawnOptions options;
    options.captureOutput = captureOutput;
    const auto child = ChildProcess::spawn("/bin/true", {"true"}, options);
    std::_Exit(child ? 1 : 0);
}

TEST(ChildProcessTest, ASetUpStepThatFailsStartsNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(spawnWithOnlyTheStandardDescriptors(false), testing::ExitedWithCode(0),
                "process: cannot start /bin/true: posix_spawn_file_actions_addclosefrom_np: Bad file "
                "descriptor\n");
    EXPECT_EXIT(spawnWithOnlyTheStandardDescriptors(true), testing::ExitedWithCode(0),
                "process: cannot start /bin/true: pipe2: Too many open files\n");
}

} // namespace
} // namespace kovra
