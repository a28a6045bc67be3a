#include "till/shell/TillApp.h"

#include "browser/BrowserEngine.h"
#include "browser/GtkMessageBox.h"
#include "platform/system/Diagnostics.h"
#include "platform/system/SingleInstanceLock.h"
#include "platform/system/SystemdServiceNotifier.h"
#include "platform/x11/X11WindowManager.h"
#include "till/bridge/BridgeProtocol.h"
#include "till/shell/ConsoleLog.h"
#include "till/shell/DialogRole.h"
#include "till/shell/MainWindow.h"
#include "till/shell/ServiceLifecycle.h"
#include "till/shell/SplashWindow.h"
#include "till/shell/TillClient.h"
#include "till/shell/TillSetupCommands.h"
#include "till/shell/WorkingFolder.h"

#include <climits>
#include <csignal>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

namespace kovra {

namespace {

std::string currentDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string executablePath(const char* argv0) {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return argv0 ? argv0 : "kovratill";
    return std::string(buffer, static_cast<size_t>(length));
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void maximiseWindowTitled(const char* title) {
    X11WindowManager().maximizeWindow(title);
}

} // namespace

TillApp::TillApp(int argc, char** argv) : m_commandLine(argc, argv), m_programPath(executablePath(argv[0])) {}

int TillApp::run() {
    if (const auto role = m_commandLine.switchValue("type"))
        return runSubprocessRole(*role);
    const InstallLayout layout = InstallLayout::forExecutableDirectory(directoryOf(m_programPath));
    if (const auto exitCode = runTillSetupCommand(m_commandLine, layout))
        return *exitCode;
    return runUiProcess(layout);
}

int TillApp::runSubprocessRole(const std::string& role) {
    std::vector<std::string> arguments = m_commandLine.arguments();
    if (const auto request = DialogHelperProtocol::parse(arguments))
        return DialogRole::run(*request);
    diagnostic(DiagnosticLevel::Error, "till", "unknown process role " + role);
    return 1;
}

bool TillApp::enterWorkingFolder(const InstallLayout& layout) {
    const auto folder =
        WorkingFolder::choose(m_commandLine, layout, currentDirectory(), g_get_user_data_dir());
    if (!folder)
        return true;
    std::string error = WorkingFolder::prepare(*folder, layout.sharedDataDirectory);
    if (error.empty())
        error = WorkingFolder::enter(*folder);
    if (error.empty())
        return true;
    diagnostic("till", error);
    // A folder the user named must not be swapped silently for another one;
    // without one named, the till goes on where it was started, as it does
    // when it cannot even read that directory.
    return !m_commandLine.hasSwitch("working-dir");
}

int TillApp::runUiProcess(const InstallLayout& layout) {
    // First, while this is the only thread: it takes the notification socket
    // out of the environment that the engine's processes inherit.
    SystemdServiceNotifier serviceNotifier;
    ServiceLifecycle service(serviceNotifier);
    // Before the engine starts: its web process inherits the directory, and
    // the profiles and the companion service are found relative to it.
    if (!enterWorkingFolder(layout))
        return 1;
    // The console log and the cache stay where the till was started, whatever
    // the current directory becomes later.
    const std::string workingDirectory = currentDirectory();
    gtk_init(nullptr, nullptr);

    BridgeProtocol::StartupData startupData;
    startupData.helperProgram = m_programPath;
    startupData.pageFolder = TillClient::pageFolder;
    startupData.trustedOrigins = m_commandLine.switchValues("trusted-origin");
    BrowserEngineOptions options;
    options.storageDirectory = (workingDirectory.empty() ? std::string(".") : workingDirectory) + "/cache";
    options.webExtensionsDirectory = layout.webExtensionsDirectory;
    options.webExtensionData = BridgeProtocol::packStartupData(startupData);
    options.cursorChangeDisabled = m_commandLine.hasSwitch("mouse-cursor-change-disabled");
    BrowserEngine engine(options);

    // In the multi-threaded loop mode there is no splash, and nothing
    // maximises the main window later.
    const bool multiThreadedLoop = m_commandLine.hasSwitch("multi-threaded-message-loop");
    SplashWindow splash([] { maximiseWindowTitled(applicationTitle); });
    if (!multiThreadedLoop && splash.show() != SplashWindow::Failure::None)
        return 0;

    SingleInstanceLock instanceLock(singleInstanceName);
    if (instanceLock.acquire() == SingleInstanceLock::Outcome::AlreadyRunning) {
        GtkMessageBox().show("提示", "该程序已经在运行！", MessageBoxButtons::Ok);
        // Closing our splash maximises the running till's window.
        splash.close();
        return serviceNotifier.hasManager() ? anotherTillRunsStatus : 0;
    }

    ConsoleLog consoleLog(workingDirectory);
    TillClient client(engine, consoleLog, DocumentTrust(startupData.pageFolder, startupData.trustedOrigins),
                      [] { gtk_main_quit(); });
    client.onMainPageLoaded([&service] { service.tillPageLoaded(); });
    MainWindow mainWindow(client);
    mainWindow.create();
    // The service manager stops the till, and a session that ends takes it
    // down, with SIGTERM: the till then ends as when its window is closed,
    // telling the manager that it is stopping, instead of dying on the spot.
    const guint terminateSource = g_unix_signal_add(
        SIGTERM,
        +[](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_CONTINUE;
        },
        nullptr);
    gtk_main();
    g_source_remove(terminateSource);
    service.ending();
    return 0;
}

} // namespace kovra
