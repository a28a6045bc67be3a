#pragma once

#include "browser/ProcessCommandLine.h"
#include "till/shell/InstallLayout.h"

#include <string>

namespace kovra {

// KovraTill from process start to exit, in every role: started with a
// "--type=ROLE" switch it plays that role only (a dialog for the web process)
// and creates no window, lock or file; a set-up switch (--help,
// --install-demo-page, ...) does its work and exits; otherwise it is the UI
// process, working in its working folder.
class TillApp {
public:
    static constexpr char singleInstanceName[] = "SinglePro";
    static constexpr char applicationTitle[] = "KovraDine";
    // The exit status of a till that a service manager started while another
    // till runs in the session: kovratill.service does not restart it
    // (RestartPreventExitStatus), as each restart would only say so again.
    // Started by hand, that till exits with 0.
    static constexpr int anotherTillRunsStatus = 3;

    TillApp(int argc, char** argv);
    int run();

private:
    int runSubprocessRole(const std::string& role);
    int runUiProcess(const InstallLayout& layout);
    bool enterWorkingFolder(const InstallLayout& layout);

    ProcessCommandLine m_commandLine;
    std::string m_programPath;
};

} // namespace kovra
