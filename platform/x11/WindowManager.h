#pragma once

#include <string_view>

namespace kovra {

// Top-level windows of any process on the desktop, chosen by their exact title
// (UTF-8, compared byte for byte: case and trailing spaces count). When several
// windows share a title only the first one found is touched. Each request is
// handed to the window (or its window manager) and the call returns without
// waiting for the window to act on it. Every operation answers whether a
// window with that title was found.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    virtual bool windowExists(std::string_view title) = 0;
    // Iconifies the window.
    virtual bool minimizeWindow(std::string_view title) = 0;
    // Asks the window to close, the way the close button of its frame does.
    virtual bool closeWindow(std::string_view title) = 0;
    // Maximises the window and shows it if it was iconified.
    virtual bool maximizeWindow(std::string_view title) = 0;
    // The number of active monitors on the desktop; at least 1.
    virtual int monitorCount() = 0;
};

} // namespace kovra
