#include "till/shell/WorkingFolder.h"

#include "platform/system/Diagnostics.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kovra {

namespace {

constexpr char switchName[] = "working-dir";

// Copies the regular files of one sample folder into a folder of the same
// name that does not exist yet. Files only, one level: the samples are flat,
// and nothing below them may lead the copy elsewhere.
void seedSampleFolder(const fs::path& samples, const fs::path& target) {
    std::error_code error;
    if (!fs::is_directory(samples, error) || fs::exists(fs::symlink_status(target, error)))
        return;
    if (!fs::create_directory(target, error)) {
        diagnostic("till", "cannot create " + target.string() + ": " + error.message());
        return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(samples, error)) {
        if (!entry.is_regular_file(error))
            continue;
        fs::copy_file(entry.path(), target / entry.path().filename(), fs::copy_options::skip_existing, error);
        if (error)
            diagnostic("till", "cannot copy " + entry.path().string() + ": " + error.message());
    }
}

} // namespace

std::optional<std::string> WorkingFolder::choose(const ProcessCommandLine& commandLine,
                                                 const InstallLayout& layout,
                                                 const std::string& currentDirectory,
                                                 const std::string& dataHome) {
    if (const auto given = commandLine.switchValue(switchName)) {
        // An empty value names no folder; the caller refuses it rather than
        // writing the site's files into whatever directory it happens to be.
        if (given->empty())
            return std::string();
        return (fs::path(currentDirectory) / *given).lexically_normal().string();
    }
    if (!layout.installed)
        return std::nullopt;
    return (fs::path(dataHome) / "kovratill").string();
}

std::string WorkingFolder::prepare(const std::string& folder, const std::string& samplesDirectory) {
    if (folder.empty())
        return "no working folder given";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return "cannot create " + folder + ": " + error.message();
    if (!fs::is_directory(folder, error))
        return folder + " is not a folder";
    for (const char* name : sampleFolders)
        seedSampleFolder(fs::path(samplesDirectory) / name, fs::path(folder) / name);
    return std::string();
}

std::string WorkingFolder::enter(const std::string& folder) {
    if (chdir(folder.c_str()) != 0)
        return "cannot enter " + folder + ": " + std::strerror(errno);
    return std::string();
}

} // namespace kovra
