#pragma once

#include "platform/processes/ChildProcess.h"

#include <optional>
#include <sys/types.h>

namespace kovra {

// The Node.js companion service beside the till: "./node node-service/Main.js"
// from the current directory. Only the process started last is tracked; one
// started before keeps running on its own and is reaped whenever it ends.
class NodeService {
public:
    // Relative to the current directory; never looked up on PATH.
    static constexpr const char* program = "./node";
    static constexpr const char* script = "node-service/Main.js";

    // Starts another service process. When ./node cannot be started nothing
    // changes: a service started before stays tracked.
    void start();
    // Kills the tracked process (not what it started itself) and reaps it.
    void end();
    std::optional<pid_t> trackedPid() const;

private:
    std::optional<ChildProcess> m_process;
};

} // namespace kovra
