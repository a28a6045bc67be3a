#include "till/bridge/DocumentTrust.h"

#include <algorithm>

namespace kovra {

namespace {

std::string_view withoutTrailingSlash(std::string_view origin) {
    while (origin.size() > 1 && origin.back() == '/' && !origin.ends_with("://"))
        origin.remove_suffix(1);
    return origin;
}

} // namespace

bool DocumentTrust::isTrustedOrigin(std::string_view origin) const {
    origin = withoutTrailingSlash(origin);
    return std::any_of(
        m_trustedOrigins.begin(), m_trustedOrigins.end(),
        [origin](const std::string& trusted) { return withoutTrailingSlash(trusted) == origin; });
}

bool DocumentTrust::isLocalDocument(std::string_view url) {
    return url.empty() || url == "about:blank" || url == "about:srcdoc";
}

bool DocumentTrust::isTrusted(std::string_view url, std::string_view origin) const {
    if (url.starts_with("file:"))
        return true;
    if (isLocalDocument(url))
        return false;
    return !origin.empty() && origin != "null" && isTrustedOrigin(origin);
}

} // namespace kovra
