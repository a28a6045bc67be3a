/*
 * Handles the switches that end the process instead of starting the till, and hands back an exit
 * code, or no value when none was given. Help is tested first, then the doctor and journal tools,
 * then the demo page and last autostart; the first match decides and later switches are ignored.
 * The set-up commands turn their outcome into one line of text and an exit code through a shared
 * helper.
 */
#include "till/shell/TillSetupCommands.h"

#include "platform/system/SystemdUserServiceManager.h"
#include "till/shell/AutostartEntry.h"
#include "till/shell/DemoPageInstaller.h"
#include "till/shell/TillAutostart.h"
#include "till/shell/TillClient.h"
#include "till/shell/TillCommandLineTools.h"

#include <cstdio>
#include <glib.h>
#include <string>

namespace kovra {

namespace {

// Printed exactly as it stands, line breaks included. The page address is written out here by
// hand, so a change to TillClient::startAddress must be repeated in this text.
constexpr char helpText[] = R"(Usage: kovratill [SWITCH...]

Shows the till page file:///Plovia/assets/www/index.html full-screen and gives
it the till's native device functions. One till runs per user session.

Switches:
  --working-dir=DIR     work in DIR: printer profiles in DIR/dev/*.ini,
                        DIR/console.log, DIR/cache/ and the companion service
                        DIR/node-service/Main.js (started as DIR/node).
                        Created and filled with the sample profiles and the
                        sample service when they are missing; nothing there
                        is overwritten.
                        Default for an installed till: $XDG_DATA_HOME/kovratill
                        (~/.local/share/kovratill). Run from its build tree the
                        till works in the current directory.
  --multi-threaded-message-loop
                        no splash; the main window stays minimised
  --mouse-cursor-change-disabled
                        pages cannot change the mouse cursor
  --trusted-origin=http://HOST:PORT
                        also give the native functions to documents of this
                        origin (repeatable)

Set-up (each does its work, prints what it did and exits):
  --install-demo-page   copy the bundled demo page to /Plovia/assets/www/ when
                        no index.html is there (an existing page is never
                        touched); needs write access there:
                          sudo kovratill --install-demo-page
  --enable-autostart    start the till with your desktop session: enables
                        the systemd user unit kovratill.service where systemd
                        runs your graphical session, else copies the
                        autostart entry to ~/.config/autostart/
  --disable-autostart   stop doing so (either way)
  --help                show this text

Looking at the till without starting it (in its working folder; exit 0 when
all is well, 1 otherwise):
  --doctor [--json]     check the CUPS scheduler and its queues, the network
                        printers of the print journal, the model profiles,
                        the till page, the journal, free space, the last end
                        of the page process and the companion service; a
                        table, or JSON for monitoring
  --journal             list the tickets not printed yet: id, printer, state,
                        age, first line
  --journal-print ID... print held, unconfirmed or printed tickets again (as
                        reprints); the running till prints them on its next pass
  --journal-discard ID...
                        never print these waiting, held or unconfirmed tickets
)";

std::string tillPageDirectory() {
    g_autofree char* indexPath = g_filename_from_uri(TillClient::startAddress, nullptr, nullptr);
    g_autofree char* directory = g_path_get_dirname(indexPath);
    return directory;
}

// GLib takes this from XDG_CONFIG_HOME and falls back to ~/.config. It keeps ownership of the
// text, which must not be freed here.
std::string autostartDirectory() {
    return std::string(g_get_user_config_dir()) + "/autostart";
}

// Success goes to standard output with exit code 0, failure to standard error with 1, so scripts
// can tell them apart by either.
int report(bool succeeded, const std::string& message) {
    std::FILE* stream = succeeded ? stdout : stderr;
    std::fprintf(stream, "kovratill: %s\n", message.c_str());
    return succeeded ? 0 : 1;
}

int installDemoPage(const InstallLayout& layout) {
    const std::string demoPage = layout.sharedDataDirectory + "/www";
    const std::string pageDirectory = tillPageDirectory();
    const DemoPageInstaller::Result result = DemoPageInstaller::install(demoPage, pageDirectory);
    switch (result.outcome) {
    // A page that is already there counts as success too, so running the command a second time
    // still exits with 0.
    case DemoPageInstaller::Outcome::Installed:
        return report(true, "installed the demo till page in " + pageDirectory + "/");
    case DemoPageInstaller::Outcome::PageAlreadyThere:
        return report(true, pageDirectory + "/index.html is there already; left the till page as it is");
    case DemoPageInstaller::Outcome::NoDemoPage:
        return report(false, "no demo page in " + demoPage + "/ (is the kovratill package installed?)");
    // Leaves the switch for the return below it, the one message that carries the installer's own
    // detail.
    case DemoPageInstaller::Outcome::Failed:
        break;
    }
    return report(false, result.detail + " (run it as root: sudo kovratill --install-demo-page)");
}

} // namespace

std::optional<int> runTillSetupCommand(const ProcessCommandLine& commandLine, const InstallLayout& layout) {
    if (commandLine.hasSwitch("help")) {
        std::fputs(helpText, stdout);
        return 0;
    }
    // The condition tests whether there is a value, not what it is: exit code 0 from a tool also
    // returns here instead of falling through to the switches below.
    if (const auto exitCode =
            runTillCommandLineTool(commandLine, layout, tillPageDirectory() + "/index.html"))
        return exitCode;
    if (commandLine.hasSwitch("install-demo-page"))
        return installDemoPage(layout);
    if (commandLine.hasSwitch("enable-autostart") || commandLine.hasSwitch("disable-autostart")) {
        SystemdUserServiceManager manager;
        TillAutostart autostart(manager,
                                layout.sharedDataDirectory + "/autostart/" + AutostartEntry::fileName,
                                autostartDirectory());
        // With both switches on the command line, enabling wins.
        const auto result =
            commandLine.hasSwitch("enable-autostart") ? autostart.enable() : autostart.disable();
        return report(result.succeeded, result.message);
    }
    return std::nullopt;
}

} // namespace kovra
