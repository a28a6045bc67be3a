#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// Which documents get the device functions: the till's own. Those are file:
// documents, documents without an address of their own (about:blank, srcdoc)
// that such a document created, and documents of origins the till was told to
// trust. A page of any other origin, in a frame or a popup, gets none of them:
// it could otherwise drive printers, serial ports and process launch.
class DocumentTrust {
public:
    explicit DocumentTrust(std::vector<std::string> trustedOrigins)
        : m_trustedOrigins(std::move(trustedOrigins)) {}

    // `url` is the document's address; `origin` its security origin as the
    // document reports it ("null", "http://host:port"). A document without an
    // address of its own is judged by its creator's instead (see
    // isLocalDocument): alone it is not trusted.
    bool isTrusted(std::string_view url, std::string_view origin) const;
    static bool isLocalDocument(std::string_view url);

private:
    bool isTrustedOrigin(std::string_view origin) const;
    std::vector<std::string> m_trustedOrigins;
};

} // namespace kovra
