/*
 * Sets up one WebKit context, one settings object and one default user content manager, then
 * builds views on top of them. The constructor fixes storage, language and the web-process modules
 * first, since views created later take these from the context. Views share the settings object,
 * so a change to it reaches them all, while user content can be replaced view by view.
 */
#include "browser/BrowserEngine.h"

namespace kovra {

namespace {

// A page's cursor rules are overridden by one user style sheet: the cursor
// stays the arrow whatever the page asks for.
constexpr char fixedCursorStyleSheet[] = "*, *::before, *::after { cursor: default !important; }";

WebKitWebsiteDataManager* createDataManager(const std::optional<std::string>& storageDirectory) {
    if (!storageDirectory)
        return webkit_website_data_manager_new_ephemeral();
    return webkit_website_data_manager_new("base-data-directory", storageDirectory->c_str(),
                                           "base-cache-directory", storageDirectory->c_str(), nullptr);
}

} // namespace

BrowserEngine::BrowserEngine(const BrowserEngineOptions& options) {
    // The local reference ends with the constructor; the context holds its own.
    g_autoptr(WebKitWebsiteDataManager) dataManager = createDataManager(options.storageDirectory);
    m_context = webkit_web_context_new_with_website_data_manager(dataManager);

    const char* const languages[] = {"zh-CN", nullptr};
    webkit_web_context_set_preferred_languages(m_context, languages);
    webkit_web_context_set_sandbox_enabled(m_context, FALSE);
    if (!options.webExtensionsDirectory.empty()) {
        webkit_web_context_set_web_extensions_directory(m_context, options.webExtensionsDirectory.c_str());
        connectExtensionData(options.webExtensionData);
    }

    m_settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(m_settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // Without this, WebKit blocks a window.open that no user action triggered.
    webkit_settings_set_javascript_can_open_windows_automatically(m_settings, TRUE);

    // Must be set before the next call, which reads it: in the other order the shared manager
    // would lack the cursor style sheet.
    m_cursorChangeDisabled = options.cursorChangeDisabled;
    m_userContent = createUserContentManager();
}

WebKitUserContentManager* BrowserEngine::createUserContentManager() const {
    WebKitUserContentManager* userContent = webkit_user_content_manager_new();
    if (m_cursorChangeDisabled) {
        // At user level an !important rule beats even the page's own !important ones. The two null
        // lists put no limit on the addresses it applies to, and the manager keeps its own
        // reference to the sheet.
        g_autoptr(WebKitUserStyleSheet) sheet =
            webkit_user_style_sheet_new(fixedCursorStyleSheet, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(userContent, sheet);
    }
    return userContent;
}

// Members that were never set are null and are skipped, as m_extensionData is when no data was
// given.
BrowserEngine::~BrowserEngine() {
    g_clear_object(&m_userContent);
    g_clear_object(&m_settings);
    g_clear_object(&m_context);
    g_clear_pointer(&m_extensionData, g_variant_unref);
}

void BrowserEngine::connectExtensionData(GVariant* data) {
    if (!data)
        return;
    // Sinking turns the floating reference into one the engine owns until its destructor, so the
    // same data can be handed over at each emission of the signal below.
    m_extensionData = g_variant_ref_sink(data);
    // WebKit emits this before it starts a web process, which is the moment to supply the data.
    // The handler carries a bare `this`, whose address holds because the engine can be neither
    // copied nor moved.
    g_signal_connect(
        m_context, "initialize-web-extensions", G_CALLBACK(+[](WebKitWebContext* context, gpointer self) {
            auto* engine = static_cast<BrowserEngine*>(self);
            webkit_web_context_set_web_extensions_initialization_user_data(context, engine->m_extensionData);
        }),
        this);
}

// The context and the content manager can be set only at construction, hence g_object_new. The
// result is a floating reference, which the container that receives the view takes over.
WebKitWebView* BrowserEngine::createView(WebKitUserContentManager* userContent) const {
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context, "settings",
                                        m_settings, "user-content-manager",
                                        userContent ? userContent : m_userContent, nullptr));
}

WebKitWebView* BrowserEngine::createRelatedView(WebKitWebView* opener,
                                                WebKitUserContentManager* userContent) const {
    // No context is passed, as the view takes over the opener's.
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings", m_settings,
                                        "user-content-manager", userContent ? userContent : m_userContent,
                                        nullptr));
}

} // namespace kovra
