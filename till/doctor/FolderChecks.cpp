#include "till/doctor/DoctorChecks.h"

#include "till/doctor/AgeText.h"
#include "till/doctor/PageProcessEndLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kovra {

namespace {

constexpr char nodeProgram[] = "./node";
constexpr char nodeScript[] = "node-service/Main.js";
constexpr std::int64_t recentEnd = 24LL * 60 * 60 * 1000;

std::string mebibytes(std::uint64_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

// The arguments of a process, or nothing once it is gone.
std::vector<std::string> commandLineOf(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/cmdline", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

// A service the till started from this folder: a process running
// node-service/Main.js with this folder as its current directory. The till
// names the program "node"; a script standing in for it runs under its
// interpreter, with "./node" as an argument.
std::optional<std::string> runningService(const fs::path& folder) {
    std::error_code error;
    const fs::path here = fs::canonical(folder, error);
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::vector<std::string> arguments = commandLineOf(pid);
        if (std::find(arguments.begin(), arguments.end(), nodeScript) == arguments.end())
            continue;
        std::error_code cwdError;
        if (fs::read_symlink("/proc/" + pid + "/cwd", cwdError) == here)
            return pid;
    }
    return std::nullopt;
}

} // namespace

DoctorCheck DoctorChecks::tillPage(const std::string& path) {
    DoctorCheck check("till page", DoctorCheck::Status::Ok, path);
    std::ifstream page(path, std::ios::binary);
    char first = 0;
    if (!page || (!page.get(first) && !page.eof())) {
        check.status = DoctorCheck::Status::Fail;
        check.detail = path + " cannot be read (" + std::strerror(errno) +
                       "): the till shows its error page (sudo kovratill --install-demo-page)";
        return check;
    }
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        check.status = DoctorCheck::Status::Fail;
        check.detail = path + " is not a file";
    } else {
        check.detail = path + " is there and readable";
    }
    return check;
}

DoctorCheck DoctorChecks::freeSpace(const std::string& folder, std::uint64_t warnBelow,
                                    std::uint64_t failBelow) {
    DoctorCheck check("free space");
    struct statvfs space {};
    if (statvfs(folder.c_str(), &space) != 0) {
        check.status = DoctorCheck::Status::Fail;
        check.detail = "cannot tell the free space of " + folder + ": " + std::strerror(errno);
        return check;
    }
    const std::uint64_t free = std::uint64_t{space.f_bavail} * space.f_frsize;
    check.numbers = {{"freeBytes", static_cast<std::int64_t>(free)}};
    check.detail = mebibytes(free) + " free in " + folder;
    if (free < failBelow) {
        check.status = DoctorCheck::Status::Fail;
        check.detail += ": the print journal can keep no more tickets on the disk";
    } else if (free < warnBelow) {
        check.status = DoctorCheck::Status::Warn;
        check.detail += ", less than " + mebibytes(warnBelow);
    }
    return check;
}

DoctorCheck DoctorChecks::lastPageProcessEnd(const std::string& logPath, std::int64_t nowMs) {
    DoctorCheck check("page process");
    const std::optional<PageProcessEndLog::End> end = PageProcessEndLog(logPath).newest();
    if (!end) {
        check.detail = "no end of the page process recorded";
        return check;
    }
    const std::int64_t age = nowMs - end->whenMs;
    check.numbers = {{"lastEndAgeSeconds", age / 1000}};
    check.reasons = {end->reason};
    check.detail = "last ended (" + end->reason + ") " + ageText(age, AgeStyle::Words) + " ago: " + end->url;
    if (age < recentEnd)
        check.status = DoctorCheck::Status::Warn;
    return check;
}

DoctorCheck DoctorChecks::companionService(const std::string& folder) {
    DoctorCheck check("companion service");
    const fs::path base(folder);
    if (access((base / nodeProgram).c_str(), X_OK) != 0) {
        check.status = DoctorCheck::Status::Warn;
        check.detail = std::string(nodeProgram) + " is missing or not executable: the service cannot start";
        return check;
    }
    if (access((base / nodeScript).c_str(), R_OK) != 0) {
        check.status = DoctorCheck::Status::Warn;
        check.detail = std::string(nodeScript) + " is missing or unreadable: the service cannot start";
        return check;
    }
    if (const std::optional<std::string> pid = runningService(base)) {
        check.detail = "running (pid " + *pid + ")";
        check.numbers = {{"pid", std::stoll(*pid)}};
    } else {
        // The page starts it when it needs it: not running is not a fault.
        check.detail = std::string(nodeProgram) + " " + nodeScript + " present, not running";
    }
    return check;
}

} // namespace kovra
