/*
 * Converts IPv4 addresses between text and host-order numbers.
 */
#include "platform/network/Ipv4Address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace kovra {

std::optional<std::uint32_t> Ipv4Address::parse(std::string_view text) {
    const std::string terminated(text);
    in_addr parsed{};
    // An embedded NUL would cut the C string short and let trailing text pass unnoticed.
    if (terminated.find('\0') != std::string::npos || inet_aton(terminated.c_str(), &parsed) == 0)
        return std::nullopt;
    return ntohl(parsed.s_addr);
}

std::string Ipv4Address::format(std::uint32_t address) {
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
           std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

} // namespace kovra
