#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kovra {

struct SpawnOptions {
    // Look the program up on PATH when it holds no slash.
    bool searchPath = false;
    // Start the child in a session of its own, with no controlling terminal.
    bool newSession = true;
    // Give the parent a pipe to read the child's standard output.
    bool captureOutput = false;
};

// A process started without a shell: the arguments reach the program exactly
// as given. Standard input is /dev/null and no other descriptor of the parent
// is inherited (standard error stays, for the child's diagnostics).
class ChildProcess {
public:
    static std::optional<ChildProcess> spawn(const std::string& program,
                                             const std::vector<std::string>& arguments,
                                             const SpawnOptions& options = {});

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return m_pid; }
    // Everything the child wrote to standard output (captureOutput only).
    std::string readOutput();
    // Waits for the child to end and reaps it; the exit status, or -1 when it
    // was killed by a signal.
    int wait();
    // Kills the child (not the processes it started) and reaps it.
    void terminate();
    // Hands the child to a thread that reaps it whenever it ends, so that a
    // program started and forgotten never lingers as a zombie.
    void detach();

private:
    ChildProcess(pid_t pid, int outputFd) : m_pid(pid), m_outputFd(outputFd) {}
    void closeOutput();

    pid_t m_pid = -1;
    int m_outputFd = -1;
};

} // namespace kovra
