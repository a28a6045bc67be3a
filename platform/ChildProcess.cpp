/*
 * Starts a program with posix_spawn and owns the resulting process id and, on request, the read
 * end of a pipe on its standard output. A caller that captures output reads it to the end first
 * and then waits, because a child facing a full pipe cannot exit. Waiting, terminating and
 * detaching each give up the process id, so a child is reaped once; -1 marks a process id or
 * descriptor that is no longer held.
 */
#include "platform/ChildProcess.h"

#include "platform/Diagnostics.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kovra {

namespace {

// Ties both spawn objects to the scope, so the early return after a failed start destroys them
// too.
class SpawnActions {
public:
    SpawnActions() {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_init(&m_attributes);
    }
    ~SpawnActions() {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
};

// A signal handler may interrupt waitpid with EINTR while the child still runs, so only other
// results end the wait.
pid_t waitForChild(pid_t pid, int* status) {
    pid_t result;
    do {
        result = waitpid(pid, status, 0);
    } while (result < 0 && errno == EINTR);
    return result;
}

} // namespace

std::optional<ChildProcess> ChildProcess::spawn(const std::string& program,
                                                const std::vector<std::string>& arguments,
                                                const SpawnOptions& options) {
    int pipeFds[2] = {-1, -1};
    // O_CLOEXEC keeps both ends out of programs that other threads may start meanwhile; the copy
    // dup2 makes for the child's stdout does not carry the flag.
    if (options.captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;

    SpawnActions spawnActions;
    posix_spawn_file_actions_addopen(&spawnActions.m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.captureOutput)
        posix_spawn_file_actions_adddup2(&spawnActions.m_actions, pipeFds[1], STDOUT_FILENO);
    // File actions run in the order they were added. This one closes everything from descriptor 3
    // up, so it must follow the dup2, which still needs the pipe's write end. Stderr stays shared
    // with the parent.
    posix_spawn_file_actions_addclosefrom_np(&spawnActions.m_actions, STDERR_FILENO + 1);

    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newSession)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&spawnActions.m_attributes, flags);
    // Blocked and ignored signals survive exec. An empty mask and default actions for the full set
    // keep the parent's signal setup from reaching the child.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&spawnActions.m_attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&spawnActions.m_attributes, &signals);

    // The pointers refer to the caller's strings, which outlive the spawn call. The list is passed
    // as it is, so its first element is what the child sees as argv[0].
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int error = options.searchPath ? posix_spawnp(&pid, program.c_str(), &spawnActions.m_actions,
                                                        &spawnActions.m_attributes, argv.data(), environ)
                                         : posix_spawn(&pid, program.c_str(), &spawnActions.m_actions,
                                                       &spawnActions.m_attributes, argv.data(), environ);
    // The parent must drop its write end whether or not the start succeeded: while it stayed open,
    // readOutput() would never see end of file.
    if (options.captureOutput)
        close(pipeFds[1]);
    if (error != 0) {
        if (options.captureOutput)
            close(pipeFds[0]);
        diagnostic("process", "cannot start " + program + ": " + std::strerror(error));
        return std::nullopt;
    }
    return ChildProcess(pid, options.captureOutput ? pipeFds[0] : -1);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : m_pid(other.m_pid), m_outputFd(other.m_outputFd) {
    other.m_pid = -1;
    other.m_outputFd = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        closeOutput();
        m_pid = other.m_pid;
        m_outputFd = other.m_outputFd;
        other.m_pid = -1;
        other.m_outputFd = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    closeOutput();
    // A child still running when its owner goes away is handed to a reaper
    // rather than left to become a zombie.
    if (m_pid > 0)
        detach();
}

void ChildProcess::closeOutput() {
    if (m_outputFd >= 0)
        close(m_outputFd);
    m_outputFd = -1;
}

// Blocks until every holder of the write end has closed it, which may include the child's own
// descendants. A read error ends the loop with what has arrived so far. The pipe is closed
// afterwards, so a second call returns an empty string.
std::string ChildProcess::readOutput() {
    std::string output;
    if (m_outputFd < 0)
        return output;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(m_outputFd, buffer, sizeof buffer);
        if (count > 0)
            output.append(buffer, static_cast<size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    closeOutput();
    return output;
}

// Returns the exit status, 0 to 255, or -1 when there is no child, waiting fails or a signal ended
// it. The id is cleared because the system may reuse it once the child is reaped.
int ChildProcess::wait() {
    if (m_pid <= 0)
        return -1;
    int status = 0;
    const pid_t result = waitForChild(m_pid, &status);
    m_pid = -1;
    if (result < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void ChildProcess::terminate() {
    // Beyond skipping a finished child, this guard matters because kill() takes 0 and negative ids
    // as process groups or as every process it may signal.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    wait();
}

void ChildProcess::detach() {
    if (m_pid <= 0)
        return;
    // The thread gets a copy of the id, not the object, which may be gone long before the child
    // exits.
    const pid_t pid = m_pid;
    m_pid = -1;
    std::thread([pid] {
        int status = 0;
        waitForChild(pid, &status);
    }).detach();
}

} // namespace kovra
