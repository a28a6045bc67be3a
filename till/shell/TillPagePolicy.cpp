#include "till/shell/TillPagePolicy.h"

#include "platform/system/Diagnostics.h"

#include <string>

namespace kovra {

void TillPagePolicy::guard(WebKitWebView* view, bool isMainWindow) {
    if (isMainWindow)
        g_signal_connect(view, "decide-policy", G_CALLBACK(decideMainFramePolicy), this);
    g_signal_connect(view, "permission-request", G_CALLBACK(decidePermission), this);
}

bool TillPagePolicy::isAttachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* disposition =
        headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    return disposition && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

// Judged on the response, the one step that knows for certain that the main
// frame is the one navigating (a frame's own navigations are its business)
// and where redirects have ended. The refused load fails as interrupted by
// policy, which shows no error page: the till page stays as it was. A file
// the till page navigates to is saved, as the engine would have done,
// wherever it comes from: the till page asked for it.
gboolean TillPagePolicy::decideMainFramePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                               WebKitPolicyDecisionType type, TillPagePolicy* policy) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(responseDecision))
        return FALSE;
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(responseDecision));
    if (uri && policy->m_trust.isTillAddress(uri))
        return FALSE;
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(responseDecision);
    if (uri && (isAttachment(response) ||
                !webkit_response_policy_decision_is_mime_type_supported(responseDecision))) {
        policy->m_mainFrameDownloads.insert(uri);
        webkit_policy_decision_download(decision);
        return TRUE;
    }
    diagnostic("till",
               std::string("refused to show ") + (uri ? uri : "") + " in the till window: not a till page");
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean TillPagePolicy::decidePermission(WebKitWebView* view, WebKitPermissionRequest* request,
                                          const TillPagePolicy* policy) {
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || !policy->m_trust.isTillAddress(uri)) {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    // The till's own pages may locate the till; their other requests get
    // the engine's answer.
    if (!WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request))
        return FALSE;
    webkit_permission_request_allow(request);
    return TRUE;
}

bool TillPagePolicy::keepsOpener(WebKitNavigationAction* action) const {
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // A blank popup is filled by its opener, whose own trust decides.
    return !uri || DocumentTrust::isLocalDocument(uri) || m_trust.isTillAddress(uri);
}

bool TillPagePolicy::acceptsDownloadFrom(const char* uri) {
    if (!uri)
        return false;
    if (const auto found = m_mainFrameDownloads.find(uri); found != m_mainFrameDownloads.end()) {
        m_mainFrameDownloads.erase(found);
        return true;
    }
    return m_trust.isTillAddress(uri);
}

} // namespace kovra
