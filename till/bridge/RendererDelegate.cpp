#include "till/bridge/RendererDelegate.h"

#include "platform/Diagnostics.h"
#include "till/bridge/JscFunctionBinding.h"

#include <cstring>

namespace kovra {

namespace {

std::string evaluateToString(JSCContext* context, const char* script) {
    JSCValue* value = jsc_context_evaluate(context, script, -1);
    std::string text;
    if (value && jsc_value_is_string(value)) {
        char* raw = jsc_value_to_string(value);
        text = raw ? raw : "";
        g_free(raw);
    }
    g_clear_object(&value);
    jsc_context_clear_exception(context);
    return text;
}

constexpr char documentOriginScript[] = "(function(){try{return String(self.origin)}catch(e){return ''}})()";

// The address and origin of the nearest document up the parent/opener chain
// that has an address of its own, as "URL\nORIGIN"; empty when there is none
// or it cannot be reached.
constexpr char creatorDocumentScript[] = R"JS(
(function () {
    try {
        var w = window;
        for (var depth = 0; depth < 32; ++depth) {
            var next = w.parent !== w ? w.parent : w.opener;
            if (!next)
                return '';
            var href = String(next.location.href);
            if (href !== 'about:blank' && href !== 'about:srcdoc' && href !== '')
                return href + '\n' + String(next.origin);
            w = next;
        }
    } catch (e) {
    }
    return '';
})()
)JS";

} // namespace

RendererDelegate::RendererDelegate(WebKitWebExtension* extension, const BridgeProtocol::StartupData& startup)
    : m_platform(startup.helperProgram), m_devices(m_platform.services()), m_trust(startup.trustedOrigins),
      m_bridgeWorld(webkit_script_world_new()) {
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
    auto state = std::make_unique<PageState>();
    state->delegate = this;
    state->page = page;
    PageState* raw = state.get();
    state->events.focusChanged = [raw](bool editable) { raw->delegate->focusChanged(raw->page, editable); };
    state->events.documentReleased = [raw] { raw->delegate->m_devices.contextReleased(); };
    m_pages[page] = std::move(state);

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
            static_cast<RendererDelegate*>(self)->m_pages.erase(reinterpret_cast<WebKitWebPage*>(destroyed));
        },
        this);
}

bool RendererDelegate::isTillDocument(WebKitFrame* frame, JSCContext* context) const {
    const char* uri = webkit_frame_get_uri(frame);
    if (!DocumentTrust::isLocalDocument(uri ? uri : ""))
        return m_trust.isTrusted(uri, evaluateToString(context, documentOriginScript));
    // about:blank and srcdoc documents share their creator's origin, so the
    // creator is reachable from them exactly when it is the same origin; a
    // creator of another origin throws and leaves the document untrusted.
    const std::string creator = evaluateToString(context, creatorDocumentScript);
    const auto separator = creator.find('\n');
    if (separator == std::string::npos)
        return false;
    return m_trust.isTrusted(creator.substr(0, separator), creator.substr(separator + 1));
}

void RendererDelegate::contextCreated(WebKitWebPage* page, WebKitFrame* frame) {
    const auto pageState = m_pages.find(page);
    if (pageState != m_pages.end()) {
        JSCContext* bridgeContext = webkit_frame_get_js_context_for_script_world(frame, m_bridgeWorld);
        PageEvents::listen(bridgeContext, &pageState->second->events);
        g_object_unref(bridgeContext);
    }

    JSCContext* context = webkit_frame_get_js_context(frame);
    if (isTillDocument(frame, context)) {
        m_devices.contextCreated();
        JscFunctionBinding::installAll(context, m_devices);
        PageEvents::installQueryFunctions(context);
    }
    g_object_unref(context);
}

void RendererDelegate::focusChanged(WebKitWebPage* page, bool editable) {
    if (editable == m_lastFocusedEditable)
        return;
    m_lastFocusedEditable = editable;
    webkit_web_page_send_message_to_view(
        page,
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
