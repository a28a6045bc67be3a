#include "till/shell/DemoPageInstaller.h"

#include "platform/system/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kovra {

namespace {

bool copyFileInto(const fs::path& source, int folder, const std::string& name) {
    const UniqueFd in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    // O_EXCL|O_NOFOLLOW: whatever stands under that name (a file, a link,
    // even one pointing nowhere) is the site's and stays; run as root, a
    // planted link must not make us write elsewhere.
    const UniqueFd out(
        openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!out.valid())
        return errno == EEXIST;
    if (!in.valid())
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(in.get(), buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0 || write(out.get(), buffer, static_cast<size_t>(got)) != got)
            return false;
    }
}

// Copies the demo folder into `folder` entry by entry, relative to open
// folders, never through a link of the site's.
bool copyFolderInto(const fs::path& source, int folder, std::string& failure) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
        const std::string name = entry.path().filename();
        if (entry.is_directory(error)) {
            if (mkdirat(folder, name.c_str(), 0755) != 0 && errno != EEXIST) {
                failure = "cannot create " + name + ": " + std::strerror(errno);
                return false;
            }
            const UniqueFd child(
                openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            // A link or a file where the folder would be: the site's, left alone.
            if (child.valid() && !copyFolderInto(entry.path(), child.get(), failure))
                return false;
        } else if (entry.is_regular_file(error) && !copyFileInto(entry.path(), folder, name)) {
            failure = "cannot write " + name + ": " + std::strerror(errno);
            return false;
        }
    }
    if (error)
        failure = "cannot read " + source.string() + ": " + error.message();
    return !error;
}

} // namespace

DemoPageInstaller::Result DemoPageInstaller::install(const std::string& demoPageDirectory,
                                                     const std::string& pageDirectory) {
    std::error_code error;
    if (!fs::is_regular_file(fs::path(demoPageDirectory) / "index.html", error))
        return {Outcome::NoDemoPage, {}};
    // symlink_status: a dangling link named index.html is still the site's.
    if (fs::exists(fs::symlink_status(fs::path(pageDirectory) / "index.html", error)))
        return {Outcome::PageAlreadyThere, {}};
    fs::create_directories(pageDirectory, error);
    if (error)
        return {Outcome::Failed, "cannot create " + pageDirectory + ": " + error.message()};
    const UniqueFd folder(open(pageDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return {Outcome::Failed, "cannot open " + pageDirectory + ": " + std::strerror(errno)};
    std::string failure;
    if (!copyFolderInto(demoPageDirectory, folder.get(), failure))
        return {Outcome::Failed, "cannot copy into " + pageDirectory + ": " + failure};
    return {Outcome::Installed, {}};
}

} // namespace kovra
