#include "till/shell/MainWindow.h"

#include "browser/PrimaryMonitor.h"

namespace kovra {

void MainWindow::create() {
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(m_window);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    // Other programs and the tests find the till's window by its X11 class.
    gtk_window_set_wmclass(window, "kovratill", className);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_window_set_title(window, firstTitle);
    gtk_window_set_decorated(window, FALSE);
    const ScreenSize screen = primaryMonitorSize();
    gtk_window_set_default_size(window, screen.width, screen.height);
    gtk_window_move(window, 0, 0);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(onDeleteEvent), this);

    // The page fills the window; the notice lies over its bottom edge and
    // covers the page only while it has something to say.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(m_window), overlay);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), m_notice.widget());
    m_client.onPrinterHealth(
        [this](const BridgeProtocol::PrinterHealthMessage& message) { m_notice.update(message); });
    m_client.onPrinterHealthLost([this] { m_notice.clear(); });
    m_client.createMainBrowser(window, GTK_CONTAINER(overlay));
    gtk_widget_show(overlay);
    gtk_widget_show(m_window);
    // Behind the splash until the page is ready; the splash maximises it.
    gtk_window_iconify(window);
}

gboolean MainWindow::onDeleteEvent(GtkWidget*, GdkEvent*, MainWindow* self) {
    // The page decides first (beforeunload); when it agrees, the client
    // destroys the window. Once closing, or without a browser, it just goes.
    if (self->m_client.isClosing() || !self->m_client.mainBrowser())
        return FALSE;
    self->m_client.requestClose(self->m_client.mainBrowser());
    return TRUE;
}

} // namespace kovra
