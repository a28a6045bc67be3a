/*
 * Asks GDK for the primary monitor's size, with 0 by 0 as the result when there is no display or
 * no monitor.
 */
#include "browser/PrimaryMonitor.h"

#include <gtk/gtk.h>

namespace kovra {

ScreenSize primaryMonitorSize() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return {};
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return {};
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    // In GDK's application pixels, which differ from device pixels on a scaled monitor.
    return {geometry.width, geometry.height};
}

} // namespace kovra
