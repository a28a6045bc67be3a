#pragma once

#include "platform/x11/WindowManager.h"

#include <string>

namespace kovra {

// The window manager of an X11 desktop, reached through Xlib and the EWMH
// conventions. Each operation opens its own connection to the display, acts,
// flushes and closes it again, so the object can be used from any process and
// any thread, and never holds on to a display that goes away.
class X11WindowManager final : public WindowManager {
public:
    // An empty name means the display named by $DISPLAY.
    explicit X11WindowManager(std::string displayName = {});

    bool windowExists(std::string_view title) override;
    bool minimizeWindow(std::string_view title) override;
    bool closeWindow(std::string_view title) override;
    bool maximizeWindow(std::string_view title) override;
    int monitorCount() override;

private:
    std::string m_displayName;
};

} // namespace kovra
