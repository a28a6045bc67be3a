#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// Which documents are the till's own, and so get the device functions, and
// which addresses the till's windows may show and save: files under the till
// page's folder and pages of the origins the till was told to trust. Both
// processes apply the same rule: the web process to every new document, the
// UI process to navigations, popups, downloads and permission requests.
class DocumentTrust {
public:
    DocumentTrust(std::string pageFolder, std::vector<std::string> trustedOrigins)
        : m_pageFolder(std::move(pageFolder)), m_trustedOrigins(std::move(trustedOrigins)) {}

    // A document by its address and the security origin it reports ("null"
    // for an opaque one). A document without an address of its own (see
    // isLocalDocument) is judged by its creator's instead: alone it is not
    // trusted. Whether the document is sandboxed is the caller's to check.
    bool isTrusted(std::string_view url, std::string_view origin) const;
    // An address of the till's own: a file under the page folder (after
    // links are followed), a page of a trusted origin, or a blob made by one.
    bool isTillAddress(std::string_view url) const;
    static bool isLocalDocument(std::string_view url);
    // "scheme://host[:port]" of a hierarchical address, lower case; empty
    // when it has none.
    static std::string originOf(std::string_view url);

private:
    bool isUnderPageFolder(std::string_view fileUrl) const;
    bool isTrustedOrigin(std::string_view origin) const;

    std::string m_pageFolder;
    std::vector<std::string> m_trustedOrigins;
};

} // namespace kovra
