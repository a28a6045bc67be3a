#pragma once

#include "platform/dialogs/FileChooser.h"
#include "platform/dialogs/MessageBox.h"

namespace kovra {

// The process's dialogs as the device code sees them: each one is shown with
// the DeviceLock given up for as long as it is open (see DeviceLock), so that
// the print task retry worker goes on while the page waits for the user.
class DialogsOutsideDeviceLock final : public MessageBox, public FileChooser {
public:
    DialogsOutsideDeviceLock(MessageBox& messageBox, FileChooser& fileChooser)
        : m_messageBox(messageBox), m_fileChooser(fileChooser) {}

    MessageBoxAnswer show(std::string_view caption, std::string_view text,
                          MessageBoxButtons buttons) override;
    std::optional<std::string> chooseExistingFile(const FileFilter& filter) override;

private:
    MessageBox& m_messageBox;
    FileChooser& m_fileChooser;
};

} // namespace kovra
