#pragma once

#include "platform/dialogs/FileChooser.h"
#include "platform/dialogs/MessageBox.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// The command line and exit codes spoken between a process that wants a
// dialog and the till started in a dialog role. Both sides use this one
// description.
struct DialogHelperRequest {
    enum class Kind { MessageBox, OpenFile } kind = Kind::MessageBox;
    std::string caption;
    std::string text;
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
    FileFilter filter;
};

class DialogHelperProtocol {
public:
    static constexpr std::string_view messageBoxRole = "message-box";
    static constexpr std::string_view openFileRole = "open-file";
    static constexpr int affirmativeExitCode = 0;
    static constexpr int negativeExitCode = 1;
    static constexpr int chosenExitCode = 0;
    static constexpr int cancelledExitCode = 1;

    static std::vector<std::string> messageBoxArguments(const std::string& program, std::string_view caption,
                                                        std::string_view text, MessageBoxButtons buttons);
    static std::vector<std::string> openFileArguments(const std::string& program, const FileFilter& filter);
    static MessageBoxAnswer answerFromExitCode(int exitCode, MessageBoxButtons buttons);
    static int exitCodeFromAnswer(MessageBoxAnswer answer);
    // Reads a helper's command line (argv without the program name); nothing
    // when the role is not a dialog role.
    static std::optional<DialogHelperRequest> parse(const std::vector<std::string>& arguments);
};

} // namespace kovra
