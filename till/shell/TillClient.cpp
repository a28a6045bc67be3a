#include "till/shell/TillClient.h"

#include "browser/ErrorPage.h"
#include "browser/LoadError.h"
#include "browser/PrimaryMonitor.h"
#include "platform/cups/CupsUnfinishedJobs.h"
#include "platform/cups/Spooler.h"
#include "platform/dialogs/DialogAutomation.h"
#include "platform/system/Diagnostics.h"
#include "till/bridge/BridgeProtocol.h"
#include "till/doctor/PageProcessEndLog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kovra {

namespace {

constexpr char openerKey[] = "kovra-opener-window";

// Unattended runs answer the page's "leave this page?" question themselves,
// like any other dialog; a person gets the engine's own dialog.
gboolean answerBeforeUnload(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        return FALSE;
    const auto answer = DialogAutomation::unattendedAnswer(MessageBoxButtons::YesNo);
    if (!answer)
        return FALSE;
    DialogAutomation::announceMessageBox("beforeunload", webkit_script_dialog_get_message(dialog));
    webkit_script_dialog_confirm_set_confirmed(dialog, *answer == MessageBoxAnswer::Yes);
    return TRUE;
}

} // namespace

TillClient::TillClient(BrowserEngine& engine, ConsoleLog& consoleLog, DocumentTrust trust,
                       std::function<void()> quitMainLoop)
    : m_engine(engine), m_consoleLog(consoleLog), m_policy(std::move(trust)),
      m_downloads(DownloadSaver::userFolder(G_USER_DIRECTORY_DOCUMENTS, "Documents"),
                  DownloadSaver::Completion::Silent),
      m_windows(*this, std::move(quitMainLoop)) {
    m_downloads.acceptOnlyFrom([this](const char* uri) { return m_policy.acceptsDownloadFrom(uri); });
    m_downloads.watch(m_engine.context());
}

TillClient::~TillClient() {
    if (m_reloadTimer)
        g_source_remove(m_reloadTimer);
}

WebKitWebView* TillClient::createMainBrowser(GtkWindow* mainWindow, GtkContainer* holder) {
    WebKitWebView* view = m_engine.createView();
    gtk_container_add(holder, GTK_WIDGET(view));
    m_mainBrowser = view;
    attach(view, GTK_WIDGET(mainWindow));
    gtk_widget_show(GTK_WIDGET(view));
    webkit_web_view_load_uri(view, startAddress);
    return view;
}

// The till's own signals, beside those that every browser has.
void TillClient::attach(WebKitWebView* view, GtkWidget* window) {
    m_windows.attach(view, window);
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* browser, WebKitLoadEvent event, TillClient* client) {
                         if (event == WEBKIT_LOAD_FINISHED)
                             client->pageFinishedLoading(browser);
                     }),
                     this);
    g_signal_connect(
        view, "user-message-received",
        G_CALLBACK(+[](WebKitWebView* sender, WebKitUserMessage* message, TillClient* client) -> gboolean {
            return client->handleUserMessage(sender, message);
        }),
        this);
    m_policy.guard(view, view == m_mainBrowser);
    g_signal_connect(view, "script-dialog", G_CALLBACK(answerBeforeUnload), nullptr);
}

GtkWidget* TillClient::createPopup(WebKitWebView* opener, WebKitNavigationAction* action) {
    if (!m_policy.keepsOpener(action))
        return openWithoutOpener(action);
    WebKitWebView* popup = m_engine.createRelatedView(opener);
    GtkWidget* window = BrowserWindows::newWindow(popup);
    g_object_set_data(G_OBJECT(window), openerKey, m_windows.windowOf(opener));
    attach(popup, window);
    return GTK_WIDGET(popup);
}

// A foreign page in a popup of the till must not reach the till page through
// window.opener: it opens in a browser of its own, in a web process of its
// own, as if the page had asked for "noopener" (window.open answers null).
GtkWidget* TillClient::openWithoutOpener(WebKitNavigationAction* action) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const char* frameName = webkit_navigation_action_get_frame_name(action);
    diagnostic("till", std::string("opening ") + uri + " without an opener: not a till page");
    WebKitWebView* popup = m_engine.createView();
    GtkWidget* window = BrowserWindows::newWindow(popup);
    attach(popup, window);
    webkit_web_view_load_uri(popup, uri);
    placeAndShowPopup(popup, frameName ? frameName : "");
    return nullptr;
}

void TillClient::showPopup(WebKitWebView* view) {
    // The engine does not hand the target name of window.open to the "create"
    // signal, but the new window knows it as window.name: ask it, then place
    // and show the window.
    webkit_web_view_evaluate_javascript(
        view, "window.name", -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer self) {
            WebKitWebView* popup = WEBKIT_WEB_VIEW(source);
            g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(popup, result, nullptr);
            std::string frameName;
            if (value && jsc_value_is_string(value)) {
                g_autofree char* text = jsc_value_to_string(value);
                frameName = text ? text : "";
            }
            static_cast<TillClient*>(self)->placeAndShowPopup(popup, frameName);
        },
        this);
}

void TillClient::placeAndShowPopup(WebKitWebView* view, const std::string& frameName) {
    GtkWidget* widget = m_windows.windowOf(view);
    if (!widget)
        return;
    GtkWindow* window = GTK_WINDOW(widget);
    const PopupPlacement placement = PopupPlacement::forFrameName(frameName, primaryMonitorSize());
    // The window bears the frame name until its page sets a title.
    const char* title = webkit_web_view_get_title(view);
    gtk_window_set_title(window, title && *title ? title : frameName.c_str());
    gtk_window_set_decorated(window, placement.framed);
    auto* opener = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(widget), openerKey));
    if (placement.ownedByOpener && opener) {
        gtk_window_set_transient_for(window, GTK_WINDOW(opener));
        // An owned window goes away with its owner.
        gtk_window_set_destroy_with_parent(window, TRUE);
    }
    gtk_window_set_default_size(window, placement.width, placement.height);
    gtk_window_move(window, placement.x, placement.y);
    gtk_widget_show_all(widget);
    gtk_widget_grab_focus(GTK_WIDGET(view));
}

void TillClient::requestClose(WebKitWebView* browser) {
    webkit_web_view_try_close(browser);
}

void TillClient::pageClosed(WebKitWebView* view) {
    if (view == m_mainBrowser)
        m_closing = true;
}

void TillClient::browserGone(WebKitWebView* view) {
    if (view == m_mainBrowser)
        m_mainBrowser = nullptr;
}

void TillClient::titleChanged(WebKitWebView* view, GtkWindow* window) {
    if (const char* title = webkit_web_view_get_title(view))
        gtk_window_set_title(window, title);
}

bool TillClient::loadFailed(WebKitWebView* view, const char* failedUrl, GError* error) {
    const LoadError loadError = LoadError::fromGError(error);
    if (loadError.code == ErrorPage::aborted)
        return true;
    if (loadError.code == ErrorPage::unknownUrlScheme) {
        const char* current = webkit_web_view_get_uri(view);
        if (current && g_str_has_prefix(current, "spotify:"))
            return true;
    }
    const std::string page = ErrorPage::html(failedUrl ? failedUrl : "", loadError.name, loadError.code);
    diagnostic(DiagnosticLevel::Error, "till",
               std::string("error page for ") + (failedUrl ? failedUrl : "") + ": " + loadError.name + " (" +
                   std::to_string(loadError.code) + ")");
    webkit_web_view_load_alternate_html(view, page.c_str(), failedUrl, nullptr);
    return true;
}

bool TillClient::handleUserMessage(WebKitWebView* view, WebKitUserMessage* message) {
    const char* name = webkit_user_message_get_name(message);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (std::strcmp(name, BridgeProtocol::focusedNodeChanged) == 0) {
        // Acknowledged; the till has no use for it beyond a trace line.
        if (const auto editable = BridgeProtocol::unpackFocusedNodeChanged(parameters))
            diagnostic(DiagnosticLevel::Info, "till",
                       std::string("focused node editable: ") + (*editable ? "true" : "false"));
        return true;
    }
    if (std::strcmp(name, BridgeProtocol::consoleMessage) == 0) {
        if (const auto entry = BridgeProtocol::unpackConsoleEntry(parameters))
            m_consoleLog.append(entry->message, entry->source, entry->line);
        return true;
    }
    if (std::strcmp(name, BridgeProtocol::printerHealth) == 0) {
        // The notice is the main window's: a popup's page has no say in it.
        if (view != m_mainBrowser)
            return true;
        const auto report = BridgeProtocol::unpackPrinterHealth(parameters);
        if (!report)
            diagnostic("till", "a malformed printer health report was ignored");
        else if (m_printerHealthHandler)
            m_printerHealthHandler(*report);
        return true;
    }
    return false;
}

void TillClient::sendJournalAction(const BridgeProtocol::JournalAction& action) {
    if (!m_mainBrowser)
        return;
    webkit_web_view_send_message_to_page(
        m_mainBrowser,
        webkit_user_message_new(BridgeProtocol::journalAction, BridgeProtocol::packJournalAction(action)),
        nullptr, nullptr, nullptr);
}

void TillClient::pageFinishedLoading(WebKitWebView* view) {
    if (view != m_mainBrowser)
        return;
    if (m_mainPageLoadedHandler)
        m_mainPageLoadedHandler();
    // Kitchen tickets and print documents queued while a printer was away
    // wait for the retry worker, which the bridge starts on this message.
    if (m_printTaskMessageSent)
        return;
    m_printTaskMessageSent = true;
    webkit_web_view_send_message_to_page(
        view, webkit_user_message_new(BridgeProtocol::printTaskMessage, nullptr), nullptr, nullptr, nullptr);
}

void TillClient::pageProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason) {
    PageProcessEnd::report("till", view, reason);
    PageProcessEndLog().appendNow(PageProcessEnd::reasonText(reason), webkit_web_view_get_uri(view));
    if (view == m_mainBrowser || !m_mainBrowser) {
        // A ticket the dead process was sending can never print whole. Asked
        // before the page is loaded again, so that no new ticket is mistaken
        // for one of the dead process's.
        CupsUnfinishedJobs::cancel(Spooler::documentTitle);
    }
    if (view != m_mainBrowser) {
        // The popups shared the dead process; the till page opens again
        // what it needs once it runs again.
        m_windows.close(view);
        return;
    }
    // The new process starts with no device state: its retry worker waits
    // for the message again, and tells of the printers afresh from the
    // journal. Until then the notice claims nothing.
    m_printTaskMessageSent = false;
    if (m_printerHealthLostHandler)
        m_printerHealthLostHandler();
    if (m_reloadTimer)
        return;
    const auto pause = m_reloadBackoff.nextReload(PageReloadBackoff::Clock::now());
    if (!pause) {
        if (!m_reloadBackoff.errorPageDue()) {
            diagnostic("till", "the error page's process ended too; nothing more is loaded");
            return;
        }
        diagnostic("till", "the page process keeps ending; showing the error page");
        PageProcessEnd::showErrorPage(view, startAddress);
        return;
    }
    // The page is the till's whole user interface: load it again.
    m_reloadTimer = g_timeout_add(
        static_cast<guint>(pause->count()),
        +[](gpointer self) -> gboolean {
            static_cast<TillClient*>(self)->reloadTillPage();
            return G_SOURCE_REMOVE;
        },
        this);
}

void TillClient::reloadTillPage() {
    m_reloadTimer = 0;
    if (!m_mainBrowser || m_closing)
        return;
    diagnostic("till", std::string("loading the till page again: ") + startAddress);
    webkit_web_view_load_uri(m_mainBrowser, startAddress);
}

} // namespace kovra
