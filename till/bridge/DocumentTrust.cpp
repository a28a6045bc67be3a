#include "till/bridge/DocumentTrust.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <glib.h>
#include <memory>

namespace kovra {

namespace {

std::string withoutTrailingSlash(std::string_view origin) {
    while (origin.size() > 1 && origin.back() == '/' && !origin.ends_with("://"))
        origin.remove_suffix(1);
    std::string lower(origin);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The path a file: address names with every link followed; empty when it
// names nothing that exists.
std::string resolvedPath(const char* path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path, nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

} // namespace

std::string DocumentTrust::originOf(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos || scheme == 0)
        return {};
    const auto end = url.find_first_of("/?#", scheme + 3);
    std::string_view authority =
        url.substr(scheme + 3, end == std::string_view::npos ? url.npos : end - scheme - 3);
    // User information is not part of an origin.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    return withoutTrailingSlash(std::string(url.substr(0, scheme + 3)) + std::string(authority));
}

bool DocumentTrust::isTrustedOrigin(std::string_view origin) const {
    if (origin.empty() || origin == "null")
        return false;
    const std::string wanted = withoutTrailingSlash(origin);
    return std::any_of(
        m_trustedOrigins.begin(), m_trustedOrigins.end(),
        [&wanted](const std::string& trusted) { return withoutTrailingSlash(trusted) == wanted; });
}

bool DocumentTrust::isUnderPageFolder(std::string_view fileUrl) const {
    // The query and the fragment are not part of the file's name.
    const std::string address(fileUrl.substr(0, fileUrl.find_first_of("?#")));
    g_autofree gchar* path = g_filename_from_uri(address.c_str(), nullptr, nullptr);
    if (!path || m_pageFolder.empty())
        return false;
    const std::string folder = resolvedPath(m_pageFolder.c_str());
    const std::string file = resolvedPath(path);
    return !folder.empty() && !file.empty() && file.size() > folder.size() && file.starts_with(folder) &&
           (folder == "/" || file[folder.size()] == '/');
}

bool DocumentTrust::isLocalDocument(std::string_view url) {
    return url.empty() || url == "about:blank" || url == "about:srcdoc";
}

bool DocumentTrust::isTillAddress(std::string_view url) const {
    if (url.starts_with("file:"))
        return isUnderPageFolder(url);
    if (url.starts_with("blob:")) {
        // A blob's address carries the origin of the document that made it.
        // The till's file: documents have opaque origins and make
        // "blob:null/…", as only sandboxed documents otherwise do.
        const std::string_view inner = url.substr(5);
        return inner.starts_with("null/") || inner.starts_with("file:") || isTrustedOrigin(originOf(inner));
    }
    return isTrustedOrigin(originOf(url));
}

bool DocumentTrust::isTrusted(std::string_view url, std::string_view origin) const {
    if (isLocalDocument(url))
        return false;
    // The engine gives every file: document an opaque origin of its own, so
    // for those the address alone decides (a sandboxed one is told apart in
    // the web process, by what its origin may do).
    if (url.starts_with("file:"))
        return isUnderPageFolder(url);
    return isTrustedOrigin(origin);
}

} // namespace kovra
