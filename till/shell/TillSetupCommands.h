#pragma once

#include "browser/ProcessCommandLine.h"
#include "till/shell/InstallLayout.h"

#include <optional>

namespace kovra {

// The switches that do one thing and exit instead of starting the till:
// --help, --install-demo-page, --enable-autostart, --disable-autostart. They
// print what they did on standard output. Nothing (no value) when the command
// line asks for none of them.
std::optional<int> runTillSetupCommand(const ProcessCommandLine& commandLine, const InstallLayout& layout);

} // namespace kovra
