#pragma once

#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::vprinter {

// "127.0.0.1:9100": a dotted IPv4 address and a port (0 lets the system
// choose one).
std::optional<sockaddr_in> parseListenAddress(std::string_view text);
bool isLoopback(const sockaddr_in& address);
std::string describe(const sockaddr_in& address);

// A listening, non-blocking TCP socket on the address; -1 with `error` set
// when it cannot be made.
int listenOn(const sockaddr_in& address, std::string& error);
// The port a listening socket got.
int boundPort(int socket);

} // namespace kovra::vprinter
