/*
 * Reloads the page on F5 unless the focus is in an editable field. Scripts in the page report the
 * focus through a message handler, which stores it as data on the view. The window's key handler
 * reads that stored state, as it must decide at once whether to take the key. A script can also
 * ask for the reload itself.
 */
#include "desk/ReloadKey.h"

#include "browser/PageScripts.h"

#include <string>

namespace kovra {

namespace {

// The page's own scripts run in another world and do not see the globals of this one. The scripts
// and the message handler must name the same world to reach each other.
constexpr char scriptWorld[] = "kovradesk";
constexpr char reportHandler[] = "kovraDeskFocus";
constexpr char editableKey[] = "kovra-focus-in-editable-field";

} // namespace

// Both handlers are bound to the view's lifetime, so a key event cannot reach them with a
// destroyed view.
void ReloadKey::attach(GtkWidget* window, WebKitWebView* view) {
    installFocusReports(view);
    // On the window, ahead of the focus widget: the view must not see the key.
    g_signal_connect_object(window, "key-press-event", G_CALLBACK(onKey), view, G_CONNECT_DEFAULT);
    g_signal_connect_object(window, "key-release-event", G_CALLBACK(onKey), view, G_CONNECT_DEFAULT);
}

void ReloadKey::installFocusReports(WebKitWebView* view) {
    WebKitUserContentManager* userContent = webkit_web_view_get_user_content_manager(view);
    // In this order: the focus reports call the editable-field rule, a global
    // of the world that the first script defines.
    for (const char* name : {"editable-field.js", "desk-focus-report.js"}) {
        // Injected into all frames, so that a field inside an iframe is covered too, and at
        // document start, before the page's own scripts run.
        const std::string source = PageScripts::text(name);
        g_autoptr(WebKitUserScript) script = webkit_user_script_new_for_world(
            source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, scriptWorld, nullptr, nullptr);
        webkit_user_content_manager_add_script(userContent, script);
    }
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
    g_autofree char* text = jsc_value_to_string(value);
    const std::string state = text ? text : "";
    if (state == "editable") {
        setFocusInEditableField(view, true);
    } else if (state == "other") {
        setFocusInEditableField(view, false);
    } else if (state == "reload-key") {
        // The state belongs to the view and outlives the document, so it is cleared before the
        // reload; otherwise the next F5 could still be taken for one typed in a field.
        setFocusInEditableField(view, false);
        webkit_web_view_reload(view);
    }
}

bool ReloadKey::focusInEditableField(WebKitWebView* view) {
    return g_object_get_data(G_OBJECT(view), editableKey) != nullptr;
}

void ReloadKey::setFocusInEditableField(WebKitWebView* view, bool editable) {
    // Null removes the entry, so a view that has had no report yet counts as not editable.
    g_object_set_data(G_OBJECT(view), editableKey, editable ? GINT_TO_POINTER(1) : nullptr);
}

gboolean ReloadKey::onKey(GtkWidget*, GdkEventKey* event, WebKitWebView* view) {
    // FALSE passes the key on to the focused widget, so in an editable field the page receives F5.
    // Modifiers are not looked at.
    if (event->keyval != GDK_KEY_F5 || focusInEditableField(view))
        return FALSE;
    // The release is consumed as well but does not reload, so one keystroke does not load the page
    // twice.
    if (event->type == GDK_KEY_PRESS)
        webkit_web_view_reload(view);
    return TRUE;
}

} // namespace kovra
