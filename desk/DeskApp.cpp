#include "desk/DeskApp.h"

#include "browser/BrowserEngine.h"
#include "browser/GtkMessageBox.h"
#include "desk/BackOfficeAddress.h"
#include "desk/DeskClient.h"
#include "platform/dialogs/DialogAutomation.h"
#include "platform/system/Diagnostics.h"
#include "platform/system/SingleInstanceLock.h"

#include <gtk/gtk.h>

namespace kovra {

namespace {

constexpr char caption[] = "提示";
constexpr char alreadyRunning[] = "该程序已经在运行！";

} // namespace

int DeskApp::run() {
    // A role switch is meant for another program: touch nothing, not even
    // the instance lock.
    if (const auto role = m_commandLine.switchValue("type")) {
        diagnostic("desk", "KovraDesk has no process role \"" + *role + "\"");
        return 1;
    }
    SingleInstanceLock instanceLock(singleInstanceName);
    switch (instanceLock.acquire()) {
    case SingleInstanceLock::Outcome::AlreadyRunning:
        return refuseSecondInstance();
    case SingleInstanceLock::Outcome::Unavailable:
        diagnostic("desk", "no single-instance lock could be made; going on");
        break;
    case SingleInstanceLock::Outcome::First:
        break;
    }
    return runBrowser();
}

int DeskApp::refuseSecondInstance() {
    if (!gtk_init_check(nullptr, nullptr)) {
        // The message cannot be displayed; it is still told.
        DialogAutomation::announceMessageBox(caption, alreadyRunning);
        return 0;
    }
    GtkMessageBox().show(caption, alreadyRunning, MessageBoxButtons::Ok);
    return 0;
}

int DeskApp::runBrowser() {
    if (!gtk_init_check(nullptr, nullptr)) {
        diagnostic("desk", "cannot open the display");
        return 1;
    }
    const std::string address = BackOfficeAddress::fromCommandLine(m_commandLine);
    // Nothing on disk: no storage directory, so cache and storage live in
    // memory only; and no web-process modules, as the desk has no page API.
    BrowserEngine engine(BrowserEngineOptions{});
    DeskClient client(engine, [] { gtk_main_quit(); });
    client.openMainWindow(address);
    gtk_main();
    return 0;
}

} // namespace kovra
