#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kovra {

// F5 reloads the page of a window, unless the keyboard focus is in an editable
// field: then the key goes to the field like any other. Outside fields the
// page never sees F5, neither its press nor its release.
//
// Where the focus is, only the page knows. A script in a world of its own,
// out of the page's reach, runs in every frame and reports focus changes to
// the UI process, which keeps the last report per view.
class ReloadKey {
public:
    // The view must have a user content manager of its own
    // (BrowserEngine::createUserContentManager).
    static void attach(GtkWidget* window, WebKitWebView* view);
    static bool focusInEditableField(WebKitWebView* view);

private:
    static void installFocusReports(WebKitWebView* view);
    static void onFocusReport(WebKitUserContentManager* userContent, WebKitJavascriptResult* report,
                              WebKitWebView* view);
    static gboolean onKey(GtkWidget* window, GdkEventKey* event, WebKitWebView* view);
    static void setFocusInEditableField(WebKitWebView* view, bool editable);
};

} // namespace kovra
