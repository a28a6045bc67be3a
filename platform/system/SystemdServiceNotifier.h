#pragma once

#include "platform/system/ServiceNotifier.h"
#include "platform/system/UniqueFd.h"

#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace kovra {

// systemd's notification socket (sd_notify(3)): datagrams such as "READY=1"
// to the address in NOTIFY_SOCKET; the watchdog as WATCHDOG_USEC and
// WATCHDOG_PID say (sd_watchdog_enabled(3)).
//
// The notification socket is this process's alone: the constructor takes
// NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID out of the environment, so
// that the web process, the dialog helpers and the companion processes, which
// all inherit it, never speak for the till. Messages then go to the address
// kept here; changing the environment later, while other threads may read it,
// would not be safe. So construct it first thing, before any thread starts.
class SystemdServiceNotifier final : public ServiceNotifier {
public:
    SystemdServiceNotifier();

    void ready() override;
    void watchdogPing() override;
    void stopping() override;
    bool hasManager() const override { return m_socket.valid(); }
    std::optional<std::chrono::microseconds> watchdogTimeout() const override { return m_watchdogTimeout; }

    // The socket address that NOTIFY_SOCKET names: a path, or "@name" for
    // the abstract namespace. Nothing for an address it cannot use.
    struct Address {
        sockaddr_un address;
        socklen_t length;
    };
    static std::optional<Address> socketAddress(const std::string& notifySocket);

private:
    void send(const std::string& message);

    std::optional<Address> m_address;
    UniqueFd m_socket;
    std::optional<std::chrono::microseconds> m_watchdogTimeout;
    bool m_sendFailureReported = false;
};

} // namespace kovra
