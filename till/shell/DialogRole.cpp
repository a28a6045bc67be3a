/*
 * Shows one GTK dialog, a message box or a file chooser depending on the request's kind, and turns
 * the outcome into an exit code, with a picked path also going to standard output.
 */
#include "till/shell/DialogRole.h"

#include "browser/GtkMessageBox.h"

#include <cstdio>
#include <gtk/gtk.h>

namespace kovra {

int DialogRole::run(const DialogHelperRequest& request) {
    // Unlike gtk_init, the check returns when no display can be opened, so the caller gets the
    // cancelled code instead of a terminated process.
    if (!gtk_init_check(nullptr, nullptr))
        return DialogHelperProtocol::cancelledExitCode;
    if (request.kind == DialogHelperRequest::Kind::OpenFile)
        return runOpenFile(request.filter);
    const MessageBoxAnswer answer = GtkMessageBox::display(request.caption, request.text, request.buttons);
    return DialogHelperProtocol::exitCodeFromAnswer(answer);
}

int DialogRole::runOpenFile(const FileFilter& filter) {
    // No owner and no title of our own: the toolkit's standard open dialog.
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileFilter* fileFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(fileFilter, filter.name.c_str());
    gtk_file_filter_add_pattern(fileFilter, filter.pattern.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), fileFilter);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);

    // Closing the window, Cancel and a path that is not a regular file all keep this code.
    int exitCode = DialogHelperProtocol::cancelledExitCode;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        g_autofree char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        // The open action only accepts files that exist.
        if (path && g_file_test(path, G_FILE_TEST_IS_REGULAR)) {
            std::fputs(path, stdout);
            exitCode = DialogHelperProtocol::chosenExitCode;
        }
    }
    // gtk_dialog_run leaves the dialog alive, so it is destroyed here on either outcome.
    gtk_widget_destroy(dialog);
    std::fflush(stdout);
    return exitCode;
}

} // namespace kovra
