#pragma once

#include "till/shell/PrinterNotice.h"
#include "till/shell/TillClient.h"

#include <gtk/gtk.h>

namespace kovra {

// The till's one top-level window: no frame, the primary monitor's size at
// (0, 0), holding the main browser, which always fills it, and over its
// bottom the printer notice while a printer needs the cashier. It is
// minimised right after creation; the closing splash maximises it.
class MainWindow {
public:
    static constexpr char firstTitle[] = "KovraTill";
    static constexpr char className[] = "KOVRATILL";

    explicit MainWindow(TillClient& client)
        : m_client(client), m_notice([&client](const BridgeProtocol::JournalAction& action) {
              client.sendJournalAction(action);
          }) {}
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    void create();

private:
    static gboolean onDeleteEvent(GtkWidget* window, GdkEvent* event, MainWindow* self);

    TillClient& m_client;
    PrinterNotice m_notice;
    GtkWidget* m_window = nullptr;
};

} // namespace kovra
