/*
 * Takes a device address apart from the left: scheme and colon, then the optional query, then an
 * optional empty host, and what remains must be an absolute folder. Anything not recognised
 * refuses the whole address instead of being skipped.
 */
#include "till/virtual-printer/CupsDeviceUri.h"

namespace kovra::vprinter {

namespace {

// Compares whole path components, so "/a/../b" climbs but "/a/..b" does not. The last component
// sets `start` to size + 1, which ends the loop.
bool climbs(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

bool hasPercentEscapes(std::string_view path) {
    // "%2e%2e" would be ".." to anyone who decodes it; we decode nothing and
    // refuse what could be read two ways.
    return path.find('%') != std::string_view::npos;
}

} // namespace

std::optional<CupsDeviceUri> parseCupsDeviceUri(std::string_view uri) {
    // When the address is just the scheme, substr at its very end gives an empty string, which is
    // refused here, and does not throw.
    if (!uri.starts_with(cupsBackendScheme) || uri.substr(cupsBackendScheme.size(), 1) != ":")
        return std::nullopt;
    std::string_view rest = uri.substr(cupsBackendScheme.size() + 1);
    CupsDeviceUri parsed;
    const auto query = rest.find('?');
    if (query != std::string_view::npos) {
        const std::string_view option = rest.substr(query + 1);
        if (option == "width=384")
            parsed.paperDots = 384;
        else if (option != "width=576")
            return std::nullopt;
        rest = rest.substr(0, query);
    }
    // "///dir" becomes "/dir", while "//host/dir" leaves "host/dir" and is refused.
    if (rest.starts_with("//")) {
        rest.remove_prefix(2); // an empty host: "kovrapreview:///dir"
        if (!rest.starts_with("/"))
            return std::nullopt;
    }
    if (!rest.starts_with("/") || climbs(rest) || hasPercentEscapes(rest) ||
        rest.find('\0') != std::string_view::npos)
        return std::nullopt;
    parsed.folder = std::string(rest);
    return parsed;
}

} // namespace kovra::vprinter
