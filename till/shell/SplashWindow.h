#pragma once

#include <functional>
#include <gtk/gtk.h>

namespace kovra {

// The picture shown in the middle of the primary monitor while the till page
// loads behind it. It closes itself after five seconds (or earlier, when a
// second start is refused); half a second after closing, the window titled
// "KovraDine" is maximised.
class SplashWindow {
public:
    enum class Failure { None, Picture, Window };
    static constexpr unsigned displayMilliseconds = 5000;
    static constexpr unsigned maximiseDelayMilliseconds = 500;

    explicit SplashWindow(std::function<void()> maximiseApplicationWindow)
        : m_maximiseApplicationWindow(std::move(maximiseApplicationWindow)) {}
    ~SplashWindow();
    SplashWindow(const SplashWindow&) = delete;
    SplashWindow& operator=(const SplashWindow&) = delete;

    // Shows the splash and starts its timer; on failure the message of that
    // failure has been shown.
    Failure show();
    // Closes the splash now; nothing when it is not shown.
    void close();

private:
    static gboolean onTimer(gpointer self);

    std::function<void()> m_maximiseApplicationWindow;
    GtkWidget* m_window = nullptr;
    guint m_timer = 0;
};

} // namespace kovra
