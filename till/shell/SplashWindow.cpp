#include "till/shell/SplashWindow.h"

#include "browser/GtkMessageBox.h"

namespace kovra {

namespace {

constexpr char splashResource[] = "/com/kovra/till/splash.png";

void reportFailure(const char* text) {
    GtkMessageBox().show("提示", text, MessageBoxButtons::Ok);
}

} // namespace

SplashWindow::~SplashWindow() {
    if (m_timer)
        g_source_remove(m_timer);
    if (m_window)
        gtk_widget_destroy(m_window);
}

SplashWindow::Failure SplashWindow::show() {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkPixbuf) picture = gdk_pixbuf_new_from_resource(splashResource, &error);
    if (!picture) {
        reportFailure("加载位图资源失败！");
        return Failure::Picture;
    }
    const int width = gdk_pixbuf_get_width(picture);
    const int height = gdk_pixbuf_get_height(picture);

    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) {
        reportFailure("创建初始化服务失败！");
        return Failure::Window;
    }
    GdkRectangle desktop;
    gdk_monitor_get_geometry(monitor, &desktop);

    m_window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_title(GTK_WINDOW(m_window), "Splash Screen");
    gtk_window_set_default_size(GTK_WINDOW(m_window), width, height);
    gtk_container_add(GTK_CONTAINER(m_window), gtk_image_new_from_pixbuf(picture));
    // Integer division towards zero: a desktop smaller than the picture puts
    // the splash at negative coordinates, cut at the screen edges.
    gtk_window_move(GTK_WINDOW(m_window), desktop.x + (desktop.width - width) / 2,
                    desktop.y + (desktop.height - height) / 2);
    gtk_widget_show_all(m_window);
    gdk_display_flush(display);

    m_timer = g_timeout_add(displayMilliseconds, &SplashWindow::onTimer, this);
    return Failure::None;
}

gboolean SplashWindow::onTimer(gpointer self) {
    auto* splash = static_cast<SplashWindow*>(self);
    splash->m_timer = 0;
    splash->close();
    return G_SOURCE_REMOVE;
}

void SplashWindow::close() {
    if (!m_window)
        return;
    if (m_timer) {
        g_source_remove(m_timer);
        m_timer = 0;
    }
    gtk_widget_destroy(m_window);
    m_window = nullptr;
    gdk_display_flush(gdk_display_get_default());
    // The half second lets the window behind the splash settle before it is
    // maximised; the wait blocks this thread as a closing splash always has.
    g_usleep(maximiseDelayMilliseconds * 1000);
    if (m_maximiseApplicationWindow)
        m_maximiseApplicationWindow();
}

} // namespace kovra
