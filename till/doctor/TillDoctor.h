#pragma once

#include <cstdint>
#include <string>

namespace kovra {

// `kovratill --doctor [--json]`: looks at everything the till depends on,
// without starting it, from the till's working folder (the current
// directory), and prints a table for people or JSON for monitoring.
class TillDoctor {
public:
    struct Options {
        // The till page the UI process loads.
        std::string tillPage;
        // Why the working folder could not be entered: the one finding then.
        std::string folderProblem;
        bool json = false;
    };
    static constexpr std::uint64_t warnFreeBytes = 100ull << 20;
    static constexpr std::uint64_t failFreeBytes = 4ull << 20;

    // 0 when nothing failed, 1 otherwise.
    static int run(const Options& options);
};

} // namespace kovra
