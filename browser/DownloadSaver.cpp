#include "browser/DownloadSaver.h"

#include "browser/GtkMessageBox.h"
#include "platform/dialogs/DialogAutomation.h"
#include "platform/system/Diagnostics.h"

#include <cerrno>
#include <glib/gstdio.h>
#include <gtk/gtk.h>

namespace kovra {

namespace {

constexpr char failedKey[] = "kovra-download-failed";

} // namespace

void DownloadSaver::watch(WebKitWebContext* context) {
    g_signal_connect(context, "download-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer self) {
                         g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination),
                                          self);
                         g_signal_connect(download, "failed", G_CALLBACK(onFailed), self);
                         g_signal_connect(download, "finished", G_CALLBACK(onFinished), self);
                     }),
                     this);
}

std::string DownloadSaver::userFolder(GUserDirectory directory, const char* defaultName) {
    if (const char* folder = g_get_user_special_dir(directory))
        return folder;
    return std::string(g_get_home_dir()) + "/" + defaultName;
}

std::optional<std::string> DownloadSaver::proposedPath(const char* suggestedName) const {
    std::string name = suggestedName && *suggestedName ? suggestedName : "download";
    // The suggestion comes from the server: keep only its last component.
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        name = "download";
    if (!m_folder)
        return name;
    if (g_mkdir_with_parents(m_folder->c_str(), 0700) != 0) {
        const int error = errno;
        // The file would go nowhere; better that the user sees no download
        // than one that was never written.
        diagnostic("download", "cannot create " + *m_folder + ": " + g_strerror(error));
        return std::nullopt;
    }
    return *m_folder + "/" + name;
}

std::string DownloadSaver::unusedPath(const std::string& path) {
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS) && !g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK))
        return path;
    const auto slash = path.find_last_of('/');
    const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
    auto dot = path.find_last_of('.');
    // A leading dot (".profile") starts the name, not an extension.
    if (dot == std::string::npos || dot <= nameStart)
        dot = path.size();
    const std::string stem = path.substr(0, dot), extension = path.substr(dot);
    for (int number = 1;; ++number) {
        std::string candidate = stem + " (" + std::to_string(number) + ")" + extension;
        if (!g_file_test(candidate.c_str(), G_FILE_TEST_EXISTS) &&
            !g_file_test(candidate.c_str(), G_FILE_TEST_IS_SYMLINK))
            return candidate;
    }
}

std::optional<std::string> DownloadSaver::askForPath(const std::string& proposal) {
    if (DialogAutomation::isUnattended())
        return unusedPath(proposal);
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (proposal.find('/') != std::string::npos) {
        g_autofree gchar* folder = g_path_get_dirname(proposal.c_str());
        g_autofree gchar* name = g_path_get_basename(proposal.c_str());
        gtk_file_chooser_set_current_folder(chooser, folder);
        gtk_file_chooser_set_current_name(chooser, name);
    } else {
        gtk_file_chooser_set_current_name(chooser, proposal.c_str());
    }
    std::optional<std::string> path;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        g_autofree char* chosen = gtk_file_chooser_get_filename(chooser);
        if (chosen)
            path = chosen;
    }
    gtk_widget_destroy(dialog);
    return path;
}

gboolean DownloadSaver::onDecideDestination(WebKitDownload* download, const char* suggestedName,
                                            gpointer self) {
    auto* saver = static_cast<DownloadSaver*>(self);
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* source = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (saver->m_accepts && !saver->m_accepts(source)) {
        diagnostic("download",
                   std::string("refused ") + (source ? source : "") + ": not from the till's own pages");
        webkit_download_cancel(download);
        return TRUE;
    }
    const std::optional<std::string> proposal = saver->proposedPath(suggestedName);
    const auto path = proposal ? askForPath(*proposal) : std::nullopt;
    if (!path) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // A bare name (no folder to propose) is accepted as it stands by
    // unattended runs; like the save dialog, place it in the current directory.
    g_autofree gchar* absolute = g_canonicalize_filename(path->c_str(), nullptr);
    g_autofree gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
    if (uri) {
        // The save dialog asked before replacing a file; an unattended run
        // was given an unused name, and a file appearing there meanwhile
        // fails the download rather than being replaced.
        webkit_download_set_allow_overwrite(download, !DialogAutomation::isUnattended());
        webkit_download_set_destination(download, uri);
        diagnostic(DiagnosticLevel::Info, "download", std::string("saving to ") + absolute);
    } else {
        // Left without a destination, the download would wait for ever.
        diagnostic("download", std::string("cannot save to ") + absolute);
        webkit_download_cancel(download);
    }
    return TRUE;
}

gboolean DownloadSaver::onFailed(WebKitDownload* download, GError* error, gpointer) {
    // "finished" follows "failed"; a cancelled or failed download is not a
    // completed one.
    g_object_set_data(G_OBJECT(download), failedKey, GINT_TO_POINTER(1));
    diagnostic("download", std::string("not completed: ") + (error ? error->message : "unknown error"));
    return FALSE;
}

bool DownloadSaver::endedShort(WebKitDownload* download) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (!response)
        return false;
    const guint64 expected = webkit_uri_response_get_content_length(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* encoding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    // An encoded body is counted decoded, so its length says nothing.
    if (expected == 0 || (encoding && g_ascii_strcasecmp(encoding, "identity") != 0))
        return false;
    return webkit_download_get_received_data_length(download) < expected;
}

void DownloadSaver::onFinished(WebKitDownload* download, gpointer self) {
    auto* saver = static_cast<DownloadSaver*>(self);
    if (g_object_get_data(G_OBJECT(download), failedKey))
        return;
    // A server that closes the connection early ends the download as if it
    // were whole; a truncated file under the chosen name would pass for one.
    if (endedShort(download)) {
        diagnostic("download", "not completed: the connection closed before the end of the file");
        if (const char* destination = webkit_download_get_destination(download)) {
            g_autofree gchar* path = g_filename_from_uri(destination, nullptr, nullptr);
            if (path)
                g_unlink(path);
        }
        return;
    }
    if (saver->m_completion == Completion::Announce)
        GtkMessageBox().show("提示", "下载成功！", MessageBoxButtons::Ok);
}

} // namespace kovra
