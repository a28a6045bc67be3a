#include "desk/ReloadKey.h"

#include <string>

namespace kovra {

namespace {

constexpr char scriptWorld[] = "kovradesk";
constexpr char reportHandler[] = "kovraDeskFocus";
constexpr char editableKey[] = "kovra-focus-in-editable-field";

// Reports: "editable" and "other" as the focus moves; "other" when a new page
// starts in the top frame, whose fields are all new; "reload-key" when F5
// reaches a page outside any field, which happens when the focused field went
// away without a focusout (removed from the document): the UI thought the
// focus was still in it and let the key through.
constexpr char focusReportScript[] = R"JS(
(function () {
    'use strict';
    const textTypes = new Set(['text', 'search', 'url', 'tel', 'email', 'password', 'number']);
    function isEditable(element) {
        if (!element || element.nodeType !== Node.ELEMENT_NODE)
            return false;
        if (element.localName === 'input')
            return textTypes.has(element.type) && !element.disabled && !element.readOnly;
        if (element.localName === 'textarea')
            return !element.disabled && !element.readOnly;
        return element.isContentEditable === true;
    }
    function deepActiveElement() {
        let element = document.activeElement;
        while (element && element.shadowRoot && element.shadowRoot.activeElement)
            element = element.shadowRoot.activeElement;
        return element;
    }
    function report(state) {
        window.webkit.messageHandlers.kovraDeskFocus.postMessage(state);
    }
    // Only the user's own doings count: events a page dispatches itself are
    // not trusted.
    document.addEventListener('focusin', function (event) {
        if (!event.isTrusted)
            return;
        const path = event.composedPath();
        report(isEditable(path.length ? path[0] : event.target) ? 'editable' : 'other');
    }, true);
    document.addEventListener('focusout', function (event) {
        if (event.isTrusted)
            report('other');
    }, true);
    document.addEventListener('keydown', function (event) {
        if (event.isTrusted && event.key === 'F5' && !isEditable(deepActiveElement()))
            report('reload-key');
    }, true);
    if (window === window.top)
        report('other');
})();
)JS";

} // namespace

void ReloadKey::attach(GtkWidget* window, WebKitWebView* view) {
    installFocusReports(view);
    // On the window, ahead of the focus widget: the view must not see the key.
    g_signal_connect_object(window, "key-press-event", G_CALLBACK(onKey), view, G_CONNECT_DEFAULT);
    g_signal_connect_object(window, "key-release-event", G_CALLBACK(onKey), view, G_CONNECT_DEFAULT);
}

void ReloadKey::installFocusReports(WebKitWebView* view) {
    WebKitUserContentManager* userContent = webkit_web_view_get_user_content_manager(view);
    WebKitUserScript* script = webkit_user_script_new_for_world(
        focusReportScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        scriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(userContent, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_in_world(userContent, reportHandler,
                                                                         scriptWorld);
    const std::string signal = std::string("script-message-received::") + reportHandler;
    g_signal_connect_object(userContent, signal.c_str(), G_CALLBACK(onFocusReport), view, G_CONNECT_DEFAULT);
}

void ReloadKey::onFocusReport(WebKitUserContentManager*, WebKitJavascriptResult* report,
                              WebKitWebView* view) {
    JSCValue* value = webkit_javascript_result_get_js_value(report);
    if (!jsc_value_is_string(value))
        return;
    char* text = jsc_value_to_string(value);
    const std::string state = text ? text : "";
    g_free(text);
    if (state == "editable") {
        setFocusInEditableField(view, true);
    } else if (state == "other") {
        setFocusInEditableField(view, false);
    } else if (state == "reload-key") {
        setFocusInEditableField(view, false);
        webkit_web_view_reload(view);
    }
}

bool ReloadKey::focusInEditableField(WebKitWebView* view) {
    return g_object_get_data(G_OBJECT(view), editableKey) != nullptr;
}

void ReloadKey::setFocusInEditableField(WebKitWebView* view, bool editable) {
    g_object_set_data(G_OBJECT(view), editableKey, editable ? GINT_TO_POINTER(1) : nullptr);
}

gboolean ReloadKey::onKey(GtkWidget*, GdkEventKey* event, WebKitWebView* view) {
    if (event->keyval != GDK_KEY_F5 || focusInEditableField(view))
        return FALSE;
    if (event->type == GDK_KEY_PRESS)
        webkit_web_view_reload(view);
    return TRUE;
}

} // namespace kovra
