#pragma once

#include "till/bridge/BridgeProtocol.h"
#include "till/bridge/DocumentTrust.h"
#include "till/bridge/PageEvents.h"
#include "till/bridge/TillDevices.h"
#include "till/bridge/WebProcessServices.h"

#include <map>
#include <memory>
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
    struct PageState {
        RendererDelegate* delegate;
        WebKitWebPage* page;
        PageEvents::Handlers events;
    };

    void pageCreated(WebKitWebPage* page);
    void contextCreated(WebKitWebPage* page, WebKitFrame* frame);
    bool isTillDocument(WebKitFrame* frame, JSCContext* context) const;
    void focusChanged(WebKitWebPage* page, bool editable);
    void consoleMessageSent(WebKitWebPage* page, WebKitConsoleMessage* message);
    bool userMessageReceived(WebKitUserMessage* message);

    WebProcessServices m_platform;
    TillDevices m_devices;
    DocumentTrust m_trust;
    WebKitScriptWorld* m_bridgeWorld;
    bool m_lastFocusedEditable = false;
    std::map<WebKitWebPage*, std::unique_ptr<PageState>> m_pages;
};

} // namespace kovra
