#include "till/shell/InstallLayout.h"

#include <filesystem>

namespace kovra {

namespace {

bool isDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

InstallLayout InstallLayout::forExecutableDirectory(const std::string& executableDirectory) {
    const std::filesystem::path programDirectory(executableDirectory);
    const std::string beside = (programDirectory / "web-extensions").string();
    const std::filesystem::path prefix = (programDirectory / "..").lexically_normal();
    const std::string installedModules = (prefix / "lib/kovratill/web-extensions").string();
    InstallLayout layout;
    layout.sharedDataDirectory = (prefix / "share/kovratill").string();
    // A module beside the program wins, so a build tree that happens to sit
    // under a prefix with an installed till still runs its own module.
    layout.installed = !isDirectory(beside) && isDirectory(installedModules);
    layout.webExtensionsDirectory = layout.installed ? installedModules : beside;
    return layout;
}

} // namespace kovra
