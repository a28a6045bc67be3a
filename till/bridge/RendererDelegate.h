#pragma once

#include "till/bridge/BridgeProtocol.h"
#include "till/bridge/DocumentTrust.h"
#include "till/bridge/PageEvents.h"
#include "till/bridge/PrinterHealthDispatcher.h"
#include "till/bridge/TillDevices.h"
#include "till/bridge/WebProcessServices.h"

#include <map>
#include <webkit2/webkit-web-extension.h>

namespace kovra {

// The bridge's one object in a web process. It gives every new JavaScript
// context of a till document the native functions, releases device resources
// when a document goes away, reports editable focus and console messages to
// the UI process, and answers the UI process's messages. The device state it
// owns lives as long as the process.
class RendererDelegate {
public:
    RendererDelegate(WebKitWebExtension* extension, const BridgeProtocol::StartupData& startup);
    RendererDelegate(const RendererDelegate&) = delete;
    RendererDelegate& operator=(const RendererDelegate&) = delete;

private:
    // What the bridge keeps of a live page. Nothing outside this map holds a
    // page: listeners name their page by its id and find it here, or find
    // that it has gone.
    struct PageState {
        WebKitWebPage* page;
        // The last editable state reported for this page's focus; each page
        // (the main page, every popup) reports its own changes.
        bool lastFocusedEditable = false;
        // Whether the main frame's current document is one of the till's.
        bool showsTillDocument = false;
    };

    void pageCreated(WebKitWebPage* page);
    void pageDestroyed(WebKitWebPage* page);
    void contextCreated(WebKitWebPage* page, WebKitFrame* frame);
    bool isTillDocument(WebKitWebPage* page, WebKitFrame* frame, JSCContext* bridgeContext) const;
    void focusChanged(guint64 pageId, bool editable);
    void consoleMessageSent(WebKitWebPage* page, WebKitConsoleMessage* message);
    bool userMessageReceived(WebKitWebPage* page, WebKitUserMessage* message);
    void journalActionReceived(WebKitWebPage* page, GVariant* parameters);
    WebKitWebPage* tillPage() const;

    WebKitScriptWorld* m_bridgeWorld;
    // Before the devices: their retry worker tells it of printers until it
    // has stopped.
    PrinterHealthDispatcher m_printerHealth;
    WebProcessServices m_platform;
    TillDevices m_devices;
    DocumentTrust m_trust;
    std::map<guint64, PageState> m_pages;
    // The page of the till's main window: the one the UI process sends
    // "printTaskMessage" to. Zero until then.
    guint64 m_tillPageId = 0;
};

} // namespace kovra
