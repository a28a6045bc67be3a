#include "till/bridge/RendererDelegate.h"

#include "browser/PageScripts.h"
#include "platform/system/Diagnostics.h"
#include "till/bridge/JscFunctionBinding.h"

#include <cstring>

namespace kovra {

namespace {

std::string evaluateToString(JSCContext* context, const std::string& script) {
    g_autoptr(JSCValue) value =
        jsc_context_evaluate(context, script.c_str(), static_cast<gssize>(script.size()));
    std::string text;
    if (value && jsc_value_is_string(value)) {
        g_autofree char* raw = jsc_value_to_string(value);
        text = raw ? raw : "";
    }
    jsc_context_clear_exception(context);
    return text;
}

bool evaluateToBoolean(JSCContext* context, const std::string& script) {
    g_autoptr(JSCValue) value =
        jsc_context_evaluate(context, script.c_str(), static_cast<gssize>(script.size()));
    const bool result = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    jsc_context_clear_exception(context);
    return result;
}

} // namespace

RendererDelegate::RendererDelegate(WebKitWebExtension* extension, const BridgeProtocol::StartupData& startup)
    : m_platform(startup.helperProgram), m_devices(m_platform.services()),
      m_trust(startup.pageFolder, startup.trustedOrigins), m_bridgeWorld(webkit_script_world_new()) {
    g_signal_connect(extension, "page-created",
                     G_CALLBACK(+[](WebKitWebExtension*, WebKitWebPage* page, RendererDelegate* self) {
                         self->pageCreated(page);
                     }),
                     this);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(+[](WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame,
                                    RendererDelegate* self) { self->contextCreated(page, frame); }),
                     this);
}

void RendererDelegate::pageCreated(WebKitWebPage* page) {
    m_pages[webkit_web_page_get_id(page)] = PageState{page};

    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    g_signal_connect(page, "console-message-sent",
                     G_CALLBACK(+[](WebKitWebPage* sender, WebKitConsoleMessage* message,
                                    RendererDelegate* self) { self->consoleMessageSent(sender, message); }),
                     this);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_signal_connect(
        page, "user-message-received",
        G_CALLBACK(+[](WebKitWebPage*, WebKitUserMessage* message, RendererDelegate* self) -> gboolean {
            return self->userMessageReceived(message);
        }),
        this);
    g_object_weak_ref(
        G_OBJECT(page),
        [](gpointer self, GObject* destroyed) {
            static_cast<RendererDelegate*>(self)->pageDestroyed(reinterpret_cast<WebKitWebPage*>(destroyed));
        },
        this);
}

void RendererDelegate::pageDestroyed(WebKitWebPage* page) {
    // The page is being finalised: only its address may still be compared.
    std::erase_if(m_pages, [page](const auto& entry) { return entry.second.page == page; });
}

bool RendererDelegate::isTillDocument(WebKitWebPage* page, WebKitFrame* frame,
                                      JSCContext* bridgeContext) const {
    if (evaluateToBoolean(bridgeContext, PageScripts::text("frame-sandboxed.js")))
        return false;
    // A frame is the till's only inside a till page: a page of another site
    // must not frame the till's own documents and drive them.
    if (!webkit_frame_is_main_frame(frame)) {
        const char* top = webkit_web_page_get_uri(page);
        if (!m_trust.isTillAddress(top ? top : ""))
            return false;
    }
    const char* uri = webkit_frame_get_uri(frame);
    if (!DocumentTrust::isLocalDocument(uri ? uri : ""))
        return m_trust.isTrusted(uri,
                                 evaluateToString(bridgeContext, PageScripts::text("document-origin.js")));
    // about:blank and srcdoc documents share their creator's origin, so the
    // creator is reachable from them exactly when it is the same origin; a
    // creator of another origin throws and leaves the document untrusted.
    const std::string creator = evaluateToString(bridgeContext, PageScripts::text("creator-document.js"));
    const auto separator = creator.find('\n');
    if (separator == std::string::npos)
        return false;
    return m_trust.isTrusted(creator.substr(0, separator), creator.substr(separator + 1));
}

void RendererDelegate::contextCreated(WebKitWebPage* page, WebKitFrame* frame) {
    // Trust and events are read in the bridge's own world: what the page's
    // scripts did to their window cannot reach either.
    g_autoptr(JSCContext) bridgeContext = webkit_frame_get_js_context_for_script_world(frame, m_bridgeWorld);
    // Trust first: a document of anyone else gets nothing of the bridge, not
    // even a listener whose unload would touch the devices.
    if (!isTillDocument(page, frame, bridgeContext))
        return;
    const guint64 pageId = webkit_web_page_get_id(page);
    // The device state lives as long as the process (so does this delegate):
    // the handlers may safely outlive the page and its documents.
    PageEvents::listen(bridgeContext,
                       {
                           .focusChanged = [this, pageId](bool editable) { focusChanged(pageId, editable); },
                           .documentReleased = [this, pageId] { m_devices.contextReleased(pageId); },
                       });
    g_autoptr(JSCContext) context = webkit_frame_get_js_context(frame);
    m_devices.contextCreated();
    JscFunctionBinding::installAll(context, m_devices, pageId);
    PageEvents::installQueryFunctions(context);
}

void RendererDelegate::focusChanged(guint64 pageId, bool editable) {
    const auto found = m_pages.find(pageId);
    if (found == m_pages.end() || found->second.lastFocusedEditable == editable)
        return;
    found->second.lastFocusedEditable = editable;
    webkit_web_page_send_message_to_view(
        found->second.page,
        webkit_user_message_new(BridgeProtocol::focusedNodeChanged,
                                BridgeProtocol::packFocusedNodeChanged(editable)),
        nullptr, nullptr, nullptr);
}

void RendererDelegate::consoleMessageSent(WebKitWebPage* page, WebKitConsoleMessage* message) {
    const char* text = webkit_console_message_get_text(message);
    const char* source = webkit_console_message_get_source_id(message);
    BridgeProtocol::ConsoleEntry entry{text ? text : "", source ? source : "",
                                       webkit_console_message_get_line(message)};
    webkit_web_page_send_message_to_view(
        page,
        webkit_user_message_new(BridgeProtocol::consoleMessage, BridgeProtocol::packConsoleEntry(entry)),
        nullptr, nullptr, nullptr);
}

bool RendererDelegate::userMessageReceived(WebKitUserMessage* message) {
    if (std::strcmp(webkit_user_message_get_name(message), BridgeProtocol::printTaskMessage) != 0)
        return false;
    m_devices.printTaskMessageReceived();
    return true;
}

} // namespace kovra
