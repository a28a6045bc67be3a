/*
 * Turns address text into a socket address and back, and opens listening sockets on it. Ports are
 * in network byte order inside sockaddr_in and are converted on the way in and out.
 */
#include "till/virtual-printer/ListenAddress.h"

#include "platform/system/UniqueFd.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/socket.h>

namespace kovra::vprinter {

std::optional<sockaddr_in> parseListenAddress(std::string_view text) {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string host(text.substr(0, colon));
    const std::string_view portText = text.substr(colon + 1);
    unsigned port = 0;
    // from_chars stops at the first character that is no digit, so the end must be compared as
    // well: "9100x" is refused there, and 65536 by the range check.
    const auto [end, problem] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (portText.empty() || problem != std::errc() || end != portText.data() + portText.size() ||
        port > 65535)
        return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return std::nullopt;
    return address;
}

bool isLoopback(const sockaddr_in& address) {
    return (ntohl(address.sin_addr.s_addr) >> 24) == 127;
}

std::string describe(const sockaddr_in& address) {
    char host[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(address.sin_port));
}

int listenOn(const sockaddr_in& address, std::string& error) {
    UniqueFd listener(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int reuse = 1;
    // The chain stops at the first call that fails, so errno still tells that call's reason; the
    // socket closes itself on return.
    if (!listener.valid() ||
        setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), SOMAXCONN) != 0) {
        error = "cannot listen on " + describe(address) + ": " + std::strerror(errno);
        return -1;
    }
    // Ownership passes to the caller, who must close the descriptor.
    return listener.release();
}

// After listening on port 0 this is how to learn the port the system chose; 0 means that the
// socket could not be asked.
int boundPort(int socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

} // namespace kovra::vprinter
