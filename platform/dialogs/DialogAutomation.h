#pragma once

#include "platform/dialogs/FileChooser.h"
#include "platform/dialogs/MessageBox.h"

#include <optional>
#include <string>
#include <string_view>

namespace kovra {

// The contract that lets tests and unattended tills run without a person at
// the screen. Every message box announces itself on standard error as
// "message-box: [CAPTION] TEXT"; when KOVRA_DIALOG_ANSWER is "yes", "no" or
// "ok" no dialog is displayed at all and the boxes answer by themselves.
class DialogAutomation {
public:
    static bool isUnattended();
    static void announceMessageBox(std::string_view caption, std::string_view text);
    // The button an unattended box presses; nothing when a person answers.
    static std::optional<MessageBoxAnswer> unattendedAnswer(MessageBoxButtons buttons);
    // The file in KOVRA_DIALOG_FILE when it exists and matches the filter.
    static std::optional<std::string> unattendedOpenFile(const FileFilter& filter);
    static bool matchesFilter(std::string_view path, const FileFilter& filter);
};

} // namespace kovra
