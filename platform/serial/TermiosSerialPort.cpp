#include "platform/serial/TermiosSerialPort.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kovra {

namespace {

// Time the line needs for the bytes at 2400 baud (10 bits a byte), doubled,
// plus a margin for a driver that is slow to take them.
std::chrono::milliseconds writeBound(std::size_t byteCount) {
    const auto lineTime = std::chrono::milliseconds(byteCount * 10 * 1000 / TermiosSerialPort::baudRate);
    return 2 * lineTime + std::chrono::seconds(2);
}

// Exclusive mode keeps everyone but a privileged process out; a privileged
// one gets in and learns from TIOCGEXCL that another holder set it.
bool takeExclusiveMode(int fd) {
    int alreadyExclusive = 0;
    if (ioctl(fd, TIOCGEXCL, &alreadyExclusive) == 0 && alreadyExclusive)
        return false;
    return ioctl(fd, TIOCEXCL) == 0;
}

void applyLineSettings(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return;
    cfmakeraw(&settings);
    cfsetispeed(&settings, B2400);
    cfsetospeed(&settings, B2400);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // CLOCAL: with DTR off no modem line may block reads or writes.
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    // A driver that refuses a setting leaves the line as it was; the port is still usable.
    tcsetattr(fd, TCSANOW, &settings);
    int modemLines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &modemLines);
}

// The poll events that came, or 0 when the deadline passed first.
short waitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0)
            return 0;
        pollfd ready{fd, events, 0};
        const int result = poll(&ready, 1, static_cast<int>(left.count()));
        if (result > 0)
            return ready.revents;
        if (result == 0 || errno != EINTR)
            return 0;
    }
}

} // namespace

std::unique_ptr<TermiosSerialPort> TermiosSerialPort::open(const std::string& devicePath) {
    // Non-blocking, so that opening never waits for a modem's carrier.
    UniqueFd fd(::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return nullptr;
    // Anything but a terminal (a disk, a memory device) must never receive display frames.
    if (!isatty(fd.get()) || flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !takeExclusiveMode(fd.get()))
        return nullptr;
    applyLineSettings(fd.get());
    return std::unique_ptr<TermiosSerialPort>(new TermiosSerialPort(std::move(fd)));
}

TermiosSerialPort::~TermiosSerialPort() {
    // A pseudo-terminal keeps its flags while its master lives: leave it open to others again.
    ioctl(m_fd.get(), TIOCNXCL);
}

bool TermiosSerialPort::write(std::string_view bytes) {
    const auto deadline = std::chrono::steady_clock::now() + writeBound(bytes.size());
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(m_fd.get(), bytes.data() + written, bytes.size() - written);
        if (result > 0) {
            written += static_cast<std::size_t>(result);
            continue;
        }
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0 && errno != EAGAIN)
            return false;
        if (!(waitFor(m_fd.get(), POLLOUT, deadline) & POLLOUT))
            return false;
    }
    return true;
}

std::optional<unsigned char> TermiosSerialPort::readByte(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool hungUp = false;
    for (;;) {
        unsigned char byte = 0;
        // With VMIN and VTIME 0 an empty line reads as 0 bytes, not as an error.
        const ssize_t result = ::read(m_fd.get(), &byte, 1);
        if (result == 1)
            return byte;
        if (result < 0 && errno == EINTR)
            continue;
        if ((result < 0 && errno != EAGAIN) || hungUp)
            return std::nullopt;
        const short events = waitFor(m_fd.get(), POLLIN, deadline);
        if (events == 0)
            return std::nullopt;
        hungUp = (events & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
}

} // namespace kovra
