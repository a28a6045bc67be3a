#pragma once

#include <optional>
#include <string>
#include <webkit2/webkit2.h>

namespace kovra {

struct BrowserEngineOptions {
    // Cache and storage below this directory; nothing on disk when absent.
    std::optional<std::string> storageDirectory;
    // The web-process modules to load, with the data handed to them.
    std::string webExtensionsDirectory;
    GVariant* webExtensionData = nullptr; // floating reference, taken over
    // Keeps pages from changing the mouse cursor.
    bool cursorChangeDisabled = false;
};

// The browser engine as both programs set it up: preferred language zh-CN, no
// GPU acceleration, no web-process sandbox (device work needs /dev, the CUPS
// socket and the network), pages may open windows.
class BrowserEngine {
public:
    explicit BrowserEngine(const BrowserEngineOptions& options);
    ~BrowserEngine();
    BrowserEngine(const BrowserEngine&) = delete;
    BrowserEngine& operator=(const BrowserEngine&) = delete;

    WebKitWebContext* context() const { return m_context; }
    // A view for a top-level window of its own. Without `userContent` the view
    // gets the user content that all views share.
    WebKitWebView* createView(WebKitUserContentManager* userContent = nullptr) const;
    // A view for a window that a page opened: it shares the opener's web process
    // (and so its device state and its window.opener).
    WebKitWebView* createRelatedView(WebKitWebView* opener,
                                     WebKitUserContentManager* userContent = nullptr) const;
    // User content of a view's own, starting with what every view gets. A
    // script's messages do not say which view sent them, so a handler that
    // must know gives each view a manager of its own. The caller owns it.
    WebKitUserContentManager* createUserContentManager() const;

private:
    void connectExtensionData(GVariant* data);

    WebKitWebContext* m_context = nullptr;
    WebKitSettings* m_settings = nullptr;
    bool m_cursorChangeDisabled = false;
    WebKitUserContentManager* m_userContent = nullptr;
    GVariant* m_extensionData = nullptr;
};

} // namespace kovra
