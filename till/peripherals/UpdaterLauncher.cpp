#include "till/peripherals/UpdaterLauncher.h"

#include "platform/processes/ChildProcess.h"

#include <unistd.h>

namespace kovra {

namespace {

constexpr const char* localUpdater = "./Fetchwell";
constexpr const char* updaterName = "Fetchwell";

} // namespace

std::string UpdaterLauncher::updaterProgram() {
    return access(localUpdater, X_OK) == 0 ? localUpdater : updaterName;
}

bool UpdaterLauncher::confirmAndLaunch(const std::string& parameters) {
    // No device state is touched here, so the question is asked without the
    // DeviceLock: the print task retry worker goes on while it is open.
    if (m_messageBox.show(caption, confirmation, MessageBoxButtons::YesNo) != MessageBoxAnswer::Yes)
        return false;
    const std::string program = updaterProgram();
    SpawnOptions options;
    options.searchPath = program == updaterName;
    std::optional<ChildProcess> updater = ChildProcess::spawn(program, {updaterName, parameters}, options);
    if (!updater)
        return false;
    // The updater closes the till itself; whoever ends first, it must not stay a zombie.
    updater->detach();
    return true;
}

} // namespace kovra
