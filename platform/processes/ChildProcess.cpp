/*
 * Starts programs through posix_spawn and keeps hold of each child until it is reaped. spawn()
 * makes the optional output pipe, gathers the child's file actions and attributes in a SpawnSetup,
 * and returns a move-only object that owns the pid and the pipe's read end. A pid above zero
 * stands for a child still to be reaped; wait(), terminate() and detach() reset it to -1. With
 * captured output, call readOutput() before wait(), because a child that fills the pipe blocks
 * until somebody reads it.
 */
#include "platform/processes/ChildProcess.h"

#include "platform/system/Diagnostics.h"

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

// The file actions and attributes of one spawn. A step that fails is
// remembered and every later step skipped, so that no child starts with only
// part of what it was meant to get (an inherited descriptor, a terminal).
class SpawnSetup {
public:
    // Both inits run even if the first fails, and each result is kept by itself, so that the
    // destructor destroys just what was initialised.
    SpawnSetup() {
        m_actionsMade = apply("posix_spawn_file_actions_init", posix_spawn_file_actions_init(&m_actions));
        m_attributesMade = apply("posix_spawnattr_init", posix_spawnattr_init(&m_attributes));
    }
    ~SpawnSetup() {
        if (m_actionsMade)
            posix_spawn_file_actions_destroy(&m_actions);
        if (m_attributesMade)
            posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Runs one step unless an earlier one failed.
    template <typename Step>
    void step(const char* name, Step&& run) {
        if (ok())
            apply(name, run());
    }
    bool ok() const { return m_failure.empty(); }
    const std::string& failure() const { return m_failure; }

    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;

private:
    bool apply(const char* name, int error) {
        // The posix_spawn family returns its error number instead of setting errno, so that value
        // goes to strerror. The first failure is the one kept.
        if (error != 0 && m_failure.empty())
            m_failure = std::string(name) + ": " + std::strerror(error);
        return error == 0;
    }

    bool m_actionsMade = false;
    bool m_attributesMade = false;
    std::string m_failure;
};

void describeChild(SpawnSetup& setup, int outputFd, const SpawnOptions& options) {
    posix_spawn_file_actions_t* actions = &setup.m_actions;
    posix_spawnattr_t* attributes = &setup.m_attributes;
    // The child carries out file actions in the order they are added. The pipe must be copied onto
    // standard output before the closing step, which shuts every descriptor from 3 up, normally
    // including the pipe's original ends.
    setup.step("posix_spawn_file_actions_addopen", [&] {
        return posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    });
    if (options.captureOutput) {
        setup.step("posix_spawn_file_actions_adddup2",
                   [&] { return posix_spawn_file_actions_adddup2(actions, outputFd, STDOUT_FILENO); });
    }
    setup.step("posix_spawn_file_actions_addclosefrom_np",
               [&] { return posix_spawn_file_actions_addclosefrom_np(actions, STDERR_FILENO + 1); });

    // An exec keeps the signal mask and ignored signals. With an empty mask and default actions,
    // the child does not inherit signals that this process blocks or ignores.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.newSession)
        flags |= POSIX_SPAWN_SETSID;
    setup.step("posix_spawnattr_setflags", [&] { return posix_spawnattr_setflags(attributes, flags); });
    sigset_t signals;
    sigemptyset(&signals);
    setup.step("posix_spawnattr_setsigmask",
               [&] { return posix_spawnattr_setsigmask(attributes, &signals); });
    sigset_t defaults;
    sigfillset(&defaults);
    setup.step("posix_spawnattr_setsigdefault",
               [&] { return posix_spawnattr_setsigdefault(attributes, &defaults); });
}

// A signal handler can interrupt waitpid while the child still runs, so EINTR starts the wait
// again; other errors go back to the caller as a negative result.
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
    // O_CLOEXEC keeps both ends out of programs that other threads start meanwhile. The copy made
    // by dup2 does not carry the flag, so the child's standard output survives the exec.
    if (options.captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0) {
        diagnostic("process", "cannot start " + program + ": pipe2: " + std::strerror(errno));
        return std::nullopt;
    }

    SpawnSetup setup;
    describeChild(setup, pipeFds[1], options);
    if (!setup.ok()) {
        if (options.captureOutput) {
            close(pipeFds[0]);
            close(pipeFds[1]);
        }
        diagnostic("process", "cannot start " + program + ": " + setup.failure());
        return std::nullopt;
    }

    // The pointers borrow from `arguments`, which outlives the spawn call. Nothing puts the
    // program name in front, so the caller supplies argv[0]: {"ls", "-l"} becomes "ls", "-l",
    // nullptr.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int error =
        options.searchPath
            ? posix_spawnp(&pid, program.c_str(), &setup.m_actions, &setup.m_attributes, argv.data(), environ)
            : posix_spawn(&pid, program.c_str(), &setup.m_actions, &setup.m_attributes, argv.data(), environ);
    // The parent has to drop its write end, or readOutput() would never see the end of the stream
    // after the child exits.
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

// The source is emptied so that its destructor neither closes the pipe nor hands off the child a
// second time.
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

// Reads until every holder of the write end has closed it, which includes processes the child
// started with the same standard output. A read error ends the loop with what came so far; the
// pipe is then closed, so a second call returns an empty string.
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

int ChildProcess::wait() {
    if (m_pid <= 0)
        return -1;
    int status = 0;
    const pid_t result = waitForChild(m_pid, &status);
    // Cleared even when waitpid failed: the kernel may reuse a reaped pid, and a later terminate()
    // must not hit a stranger. A second wait() therefore returns -1.
    m_pid = -1;
    if (result < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void ChildProcess::terminate() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    // Reaping here also resets m_pid, so the destructor has nothing left to detach.
    wait();
}

void ChildProcess::detach() {
    if (m_pid <= 0)
        return;
    // The thread gets its own copy of the pid because it may outlive this object. The exit status
    // is lost, and a later wait() returns -1.
    const pid_t pid = m_pid;
    m_pid = -1;
    std::thread([pid] {
        int status = 0;
        waitForChild(pid, &status);
    }).detach();
}

} // namespace kovra
