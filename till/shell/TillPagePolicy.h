#pragma once

#include "till/bridge/DocumentTrust.h"

#include <set>
#include <string>
#include <webkit2/webkit2.h>

namespace kovra {

// What the till's windows may show, open and save. The main window stays on
// the till's own pages: a document of anyone else (a frame's, a popup's) that
// sends it elsewhere is refused, so that the counter never shows a foreign
// page in the till's place. Popups of foreign pages open without an opener;
// only the till page (its main frame, wherever the file comes from) and the
// till's own addresses start downloads; only the till's own pages are granted
// permissions.
class TillPagePolicy {
public:
    explicit TillPagePolicy(DocumentTrust trust) : m_trust(std::move(trust)) {}

    // Applies the policy to a view; the main window's view also keeps its
    // main frame on the till's pages.
    void guard(WebKitWebView* view, bool isMainWindow);
    // Whether a popup of that navigation may see the page that opened it.
    bool keepsOpener(WebKitNavigationAction* action) const;
    // Asked once per download, when its destination is chosen.
    bool acceptsDownloadFrom(const char* uri);

private:
    static gboolean decideMainFramePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, TillPagePolicy* policy);
    static bool isAttachment(WebKitURIResponse* response);
    static gboolean decidePermission(WebKitWebView* view, WebKitPermissionRequest* request,
                                     const TillPagePolicy* policy);

    DocumentTrust m_trust;
    // Downloads that the till page's main frame navigated to, not yet begun.
    std::multiset<std::string> m_mainFrameDownloads;
};

} // namespace kovra
