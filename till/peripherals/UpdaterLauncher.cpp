#include "till/peripherals/UpdaterLauncher.h"

#include "platform/ChildProcess.h"
#include "till/printer/DeviceLock.h"

#include <unistd.h>

namespace kovra {

namespace {

constexpr const char* kLocalUpdater = "./Fetchwell";
constexpr const char* kUpdaterName = "Fetchwell";

} // namespace

std::string UpdaterLauncher::updaterProgram() {
    return access(kLocalUpdater, X_OK) == 0 ? kLocalUpdater : kUpdaterName;
}

bool UpdaterLauncher::confirmAndLaunch(const std::string& parameters) {
    const DeviceLock::Guard guard(DeviceLock::mutex());
    if (m_messageBox.show(kCaption, kConfirmation, MessageBoxButtons::YesNo) != MessageBoxAnswer::Yes)
        return false;
    const std::string program = updaterProgram();
    SpawnOptions options;
    options.searchPath = program == kUpdaterName;
    std::optional<ChildProcess> updater = ChildProcess::spawn(program, {kUpdaterName, parameters}, options);
    if (!updater)
        return false;
    // The updater closes the till itself; whoever ends first, it must not stay a zombie.
    updater->detach();
    return true;
}

} // namespace kovra
