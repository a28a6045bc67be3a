#include "till/shell/DemoPageInstaller.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace kovra {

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
    // skip_existing: files the site put beside a missing index.html stay too.
    fs::copy(demoPageDirectory, pageDirectory, fs::copy_options::recursive | fs::copy_options::skip_existing,
             error);
    if (error)
        return {Outcome::Failed, "cannot copy into " + pageDirectory + ": " + error.message()};
    return {Outcome::Installed, {}};
}

} // namespace kovra
