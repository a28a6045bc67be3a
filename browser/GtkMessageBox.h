#pragma once

#include "platform/dialogs/MessageBox.h"

namespace kovra {

// Message boxes of a process that runs the GTK main loop: the dialog runs its
// own modal loop, so timers and windows of the process keep going while the
// box waits for the user.
class GtkMessageBox final : public MessageBox {
public:
    MessageBoxAnswer show(std::string_view caption, std::string_view text,
                          MessageBoxButtons buttons) override;

    // Displays the box and waits, without the unattended contract (the dialog
    // helper role, whose caller has honoured it already).
    static MessageBoxAnswer display(std::string_view caption, std::string_view text,
                                    MessageBoxButtons buttons);
};

} // namespace kovra
