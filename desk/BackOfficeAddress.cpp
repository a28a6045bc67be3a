/*
 * Builds the start address from the host switch, checking the host before it is placed between the
 * fixed parts. A missing switch takes the default silently, a refused value with a diagnostic.
 */
#include "desk/BackOfficeAddress.h"

#include "platform/system/Diagnostics.h"

#include <algorithm>

namespace kovra {

namespace {

constexpr size_t longestHostName = 253;

bool isHostNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

} // namespace

bool BackOfficeAddress::isBareHostName(std::string_view host) {
    return !host.empty() && host.size() <= longestHostName &&
           std::all_of(host.begin(), host.end(), isHostNameCharacter);
}

// Does not check the host; fromCommandLine does that first.
std::string BackOfficeAddress::forHost(std::string_view host) {
    return "http://" + std::string(host) + ":88/vendpane/loginIndex";
}

std::string BackOfficeAddress::fromCommandLine(const ProcessCommandLine& commandLine) {
    const auto host = commandLine.switchValue(hostSwitch);
    if (!host)
        return forHost(defaultHost);
    // "--back-office-host=" gives an empty value, which is refused here and not treated as
    // missing.
    if (!isBareHostName(*host)) {
        diagnostic("desk", "\"" + *host + "\" is not a bare host name; using " + defaultHost);
        return forHost(defaultHost);
    }
    return forHost(*host);
}

} // namespace kovra
