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
    : m_bridgeWorld(webkit_script_world_new()), m_printerHealth(m_bridgeWorld, [this] { return tillPage(); }),
      m_platform(startup.helperProgram), m_devices(m_platform.services()),
      m_trust(startup.pageFolder, startup.trustedOrigins) {
    m_devices.printTasks.setHealthListener(&m_printerHealth);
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
    g_signal_connect(page, "user-message-received",
                     G_CALLBACK(+[](WebKitWebPage* receiver, WebKitUserMessage* message,
                                    RendererDelegate* self) -> gboolean {
                         return self->userMessageReceived(receiver, message);
                     }),
                     this);
    // Reports that came while the till page showed something else wait for
    // its next till document, once that document's scripts listen.
    g_signal_connect(page, "document-loaded", G_CALLBACK(+[](WebKitWebPage* loaded, RendererDelegate* self) {
                         if (webkit_web_page_get_id(loaded) == self->m_tillPageId)
                             self->m_printerHealth.tillPageReady();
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
    const guint64 pageId = webkit_web_page_get_id(page);
    const bool tillDocument = isTillDocument(page, frame, bridgeContext);
    if (webkit_frame_is_main_frame(frame)) {
        if (const auto found = m_pages.find(pageId); found != m_pages.end())
            found->second.showsTillDocument = tillDocument;
    }
    if (!tillDocument)
        return;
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

bool RendererDelegate::userMessageReceived(WebKitWebPage* page, WebKitUserMessage* message) {
    const char* name = webkit_user_message_get_name(message);
    if (std::strcmp(name, BridgeProtocol::journalAction) == 0) {
        journalActionReceived(page, webkit_user_message_get_parameters(message));
        return true;
    }
    if (std::strcmp(name, BridgeProtocol::printTaskMessage) != 0)
        return false;
    // The UI process sends it to its main window's page only.
    m_tillPageId = webkit_web_page_get_id(page);
    m_devices.printTaskMessageReceived();
    m_printerHealth.tillPageReady();
    return true;
}

WebKitWebPage* RendererDelegate::tillPage() const {
    const auto found = m_pages.find(m_tillPageId);
    if (found == m_pages.end() || !found->second.showsTillDocument)
        return nullptr;
    return found->second.page;
}

void RendererDelegate::journalActionReceived(WebKitWebPage* page, GVariant* parameters) {
    if (webkit_web_page_get_id(page) != m_tillPageId) {
        diagnostic("bridge", "a print journal answer for another page than the till's was ignored");
        return;
    }
    const auto action = BridgeProtocol::unpackJournalAction(parameters);
    if (!action) {
        diagnostic("bridge", "a malformed print journal answer was ignored");
        return;
    }
    std::string ids;
    for (const std::int64_t id : action->ticketIds)
        ids += (ids.empty() ? "" : ", ") + std::to_string(id);
    // No DeviceLock: the journal takes its own locks, in their order.
    if (action->kind == BridgeProtocol::JournalAction::Kind::Print) {
        diagnostic("bridge", "the cashier asked to print again tickets " + ids);
        m_devices.printTasks.reprintTickets(action->ticketIds);
    } else {
        diagnostic("bridge", "the cashier discarded tickets " + ids);
        m_devices.printTasks.discardTickets(action->ticketIds);
    }
}

} // namespace kovra
