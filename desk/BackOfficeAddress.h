#pragma once

#include "browser/ProcessCommandLine.h"

#include <string>
#include <string_view>

namespace kovra {

// The address of the merchant's back-office site: plain HTTP on port 88, path
// /vendpane/loginIndex. Only the server's host name is a setting; the scheme,
// the port and the path are fixed, so the setting must be a bare host name.
class BackOfficeAddress {
public:
    static constexpr char hostSwitch[] = "back-office-host";
    // A name for the merchant's network to resolve (its DNS or /etc/hosts).
    // ".internal" is kept for private networks and never resolves on the
    // Internet by accident; ".local" would go to multicast DNS instead.
    static constexpr char defaultHost[] = "backoffice.kovradine.internal";

    // The start address for the host given by the switch, or for the default
    // host when there is none or it is not a bare host name.
    static std::string fromCommandLine(const ProcessCommandLine& commandLine);
    static std::string forHost(std::string_view host);
    // Letters, digits, dots and hyphens only: nothing that could bring in a
    // user, a port, a path, a query or another scheme.
    static bool isBareHostName(std::string_view host);
};

} // namespace kovra
