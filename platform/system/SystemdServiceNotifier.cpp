#include "platform/system/SystemdServiceNotifier.h"

#include "platform/system/Diagnostics.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <systemd/sd-daemon.h>
#include <utility>

namespace kovra {

namespace {

constexpr char notifySocketVariable[] = "NOTIFY_SOCKET";

} // namespace

SystemdServiceNotifier::SystemdServiceNotifier() {
    uint64_t timeoutUs = 0;
    // Reads WATCHDOG_USEC, checks WATCHDOG_PID against our pid, and unsets both.
    if (sd_watchdog_enabled(1, &timeoutUs) > 0 && timeoutUs > 0)
        m_watchdogTimeout = std::chrono::microseconds(timeoutUs);
    const char* notifySocket = std::getenv(notifySocketVariable);
    if (!notifySocket)
        return;
    m_address = socketAddress(notifySocket);
    if (!m_address)
        diagnostic(DiagnosticLevel::Warning, "service",
                   std::string("cannot use the notification socket ") + notifySocket);
    unsetenv(notifySocketVariable);
    if (m_address)
        m_socket = UniqueFd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
}

std::optional<SystemdServiceNotifier::Address>
SystemdServiceNotifier::socketAddress(const std::string& notifySocket) {
    Address result{};
    result.address.sun_family = AF_UNIX;
    const bool abstract = !notifySocket.empty() && notifySocket[0] == '@';
    if (notifySocket.size() < 2 || (!abstract && notifySocket[0] != '/') ||
        notifySocket.size() >= sizeof result.address.sun_path || notifySocket.find('\0') != std::string::npos)
        return std::nullopt;
    std::memcpy(result.address.sun_path, notifySocket.data(), notifySocket.size());
    if (abstract)
        result.address.sun_path[0] = '\0';
    // An abstract name is as long as it is; a path ends with its NUL.
    result.length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + notifySocket.size() + (abstract ? 0 : 1));
    return result;
}

void SystemdServiceNotifier::ready() {
    send("READY=1");
}

void SystemdServiceNotifier::watchdogPing() {
    if (m_watchdogTimeout)
        send("WATCHDOG=1");
}

void SystemdServiceNotifier::stopping() {
    send("STOPPING=1");
}

void SystemdServiceNotifier::send(const std::string& message) {
    if (!m_socket.valid())
        return;
    const auto* address = reinterpret_cast<const sockaddr*>(&m_address->address);
    // MSG_NOSIGNAL, and no waiting: a manager that is gone must not stop the till.
    if (sendto(m_socket.get(), message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT, address,
               m_address->length) >= 0)
        return;
    // Said once: the watchdog would repeat it every few seconds.
    if (!std::exchange(m_sendFailureReported, true))
        diagnostic(DiagnosticLevel::Warning, "service",
                   "cannot tell the service manager " + message + ": " + std::strerror(errno));
}

} // namespace kovra
