/*
 * Shows a modal GTK message box and turns its response into an answer. The usual entry point
 * announces the box first and lets the unattended rules answer for the user; a dialog opens only
 * when they give no answer. The display step can also be called alone.
 */
#include "browser/GtkMessageBox.h"

#include "platform/dialogs/DialogAutomation.h"

#include <gtk/gtk.h>
#include <string>

namespace kovra {

MessageBoxAnswer GtkMessageBox::show(std::string_view caption, std::string_view text,
                                     MessageBoxButtons buttons) {
    DialogAutomation::announceMessageBox(caption, text);
    if (auto answer = DialogAutomation::unattendedAnswer(buttons))
        return *answer;
    return display(caption, text, buttons);
}

MessageBoxAnswer GtkMessageBox::display(std::string_view caption, std::string_view text,
                                        MessageBoxButtons buttons) {
    const std::string message(text);
    // The text is an argument of "%s", so a percent sign in it is shown and not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(
        nullptr, GTK_DIALOG_MODAL,
        buttons == MessageBoxButtons::YesNo ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
        buttons == MessageBoxButtons::YesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), std::string(caption).c_str());
    // System-modal: above every other window until answered.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Handles the events that the destroy leaves behind, so the box can vanish before the caller
    // goes on.
    while (gtk_events_pending())
        gtk_main_iteration();
    if (buttons == MessageBoxButtons::Ok)
        return MessageBoxAnswer::Ok;
    // Closing the window without choosing is not a yes, so it counts as No.
    return response == GTK_RESPONSE_YES ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
}

} // namespace kovra
