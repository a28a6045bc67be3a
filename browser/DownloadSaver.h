#pragma once

#include <functional>
#include <optional>
#include <string>
#include <webkit2/webkit2.h>

namespace kovra {

// Where a download goes: the save dialog, opened on a proposed path, always
// has the last word. Unattended runs accept the proposal.
class DownloadSaver {
public:
    enum class Completion { Silent, Announce };

    // Proposes the suggested name in `folder` (created when missing); with no
    // folder, the suggested name alone.
    DownloadSaver(std::optional<std::string> folder, Completion completion)
        : m_folder(std::move(folder)), m_completion(completion) {}

    void watch(WebKitWebContext* context);
    // Downloads whose address `accepts` refuses are cancelled before anything
    // is written. Every download is accepted without it.
    void acceptOnlyFrom(std::function<bool(const char* uri)> accepts) { m_accepts = std::move(accepts); }

    // The user's folder of that kind as the XDG user-dirs configuration names
    // it, else `defaultName` in the home directory (the XDG default).
    static std::string userFolder(GUserDirectory directory, const char* defaultName);

    // The path offered for the server's suggested name: its last component in
    // the folder, which is created when missing. Nothing when the folder
    // cannot be made: the download is then cancelled.
    std::optional<std::string> proposedPath(const char* suggestedName) const;
    // `path`, or the first of "name (1).ext", "name (2).ext", … that does not
    // exist: what nobody confirms must not replace a file.
    static std::string unusedPath(const std::string& path);

private:
    static gboolean onDecideDestination(WebKitDownload* download, const char* suggestedName, gpointer self);
    static void onFinished(WebKitDownload* download, gpointer self);
    static gboolean onFailed(WebKitDownload* download, GError* error, gpointer self);
    static bool endedShort(WebKitDownload* download);
    static std::optional<std::string> askForPath(const std::string& proposal);

    std::optional<std::string> m_folder;
    Completion m_completion;
    std::function<bool(const char* uri)> m_accepts;
};

} // namespace kovra
