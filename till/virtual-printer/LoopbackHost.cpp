/*
 * Decides from text alone whether a host or an origin means this machine; no name is looked up. An
 * origin is stripped of its scheme and then judged as a host, with the port checked for form and
 * dropped.
 */
#include "till/virtual-printer/LoopbackHost.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <string>

namespace kovra::vprinter {

namespace {

bool isPort(std::string_view text) {
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool isLocalhost(std::string_view name) {
    if (name.ends_with("."))
        name.remove_suffix(1);
    // The length is compared first, so std::equal never reads past the end of the literal.
    return name.size() == 9 && std::equal(name.begin(), name.end(), "localhost", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

bool isLoopbackIpv4(std::string_view name) {
    in_addr address{};
    return inet_pton(AF_INET, std::string(name).c_str(), &address) == 1 &&
           (ntohl(address.s_addr) >> 24) == 127;
}

} // namespace

bool namesLoopback(std::string_view host) {
    if (host.starts_with("[")) {
        const auto close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        const std::string_view after = host.substr(close + 1);
        // For "[::1]:80" the bracket closes at 4, so three characters from 1 give "::1" and ":80"
        // is left; other spellings of that IPv6 address are refused.
        return host.substr(1, close - 1) == "::1" &&
               (after.empty() || (after[0] == ':' && isPort(after.substr(1))));
    }
    const auto colon = host.find(':');
    if (colon != std::string_view::npos) {
        // A colon with nothing after it, as in "localhost:", is refused.
        if (!isPort(host.substr(colon + 1)))
            return false;
        host = host.substr(0, colon);
    }
    return isLocalhost(host) || isLoopbackIpv4(host);
}

bool isLoopbackOrigin(std::string_view origin) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (origin.starts_with(scheme))
            return namesLoopback(origin.substr(scheme.size()));
    }
    return false;
}

} // namespace kovra::vprinter
