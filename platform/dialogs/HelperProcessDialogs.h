#pragma once

#include "platform/dialogs/FileChooser.h"
#include "platform/dialogs/MessageBox.h"

#include <string>

namespace kovra {

// Dialogs for a process that must not run a toolkit loop of its own (the web
// process: iterating WebKit's main context from inside a JavaScript call would
// re-enter the page). The dialog is shown by a helper process, the till itself
// started with "--type=message-box" or "--type=open-file", and the caller
// blocks until the helper has its answer.
class HelperProcessDialogs final : public MessageBox, public FileChooser {
public:
    explicit HelperProcessDialogs(std::string helperProgram) : m_helperProgram(std::move(helperProgram)) {}

    MessageBoxAnswer show(std::string_view caption, std::string_view text,
                          MessageBoxButtons buttons) override;
    std::optional<std::string> chooseExistingFile(const FileFilter& filter) override;

private:
    std::string m_helperProgram;
};

} // namespace kovra
