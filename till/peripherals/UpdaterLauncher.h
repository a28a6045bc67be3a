#pragma once

#include "platform/dialogs/MessageBox.h"

#include <string>
#include <string_view>

namespace kovra {

// Hands over to the product's updater, Fetchwell, once the user agrees.
class UpdaterLauncher {
public:
    // A full-width comma followed by one ASCII space, as the till has always shown it.
    static constexpr std::string_view confirmation = "升级程序启动后会关闭当前正在运行的程序， 是否继续？";
    static constexpr std::string_view caption = "提示";

    explicit UpdaterLauncher(MessageBox& messageBox) : m_messageBox(messageBox) {}

    // Asks, and on Yes starts the updater with the
    // parameters as its one argument (no shell sees them). True when it was
    // started.
    bool confirmAndLaunch(const std::string& parameters);

    // ./Fetchwell when the current directory has it, else Fetchwell from PATH.
    static std::string updaterProgram();

private:
    MessageBox& m_messageBox;
};

} // namespace kovra
