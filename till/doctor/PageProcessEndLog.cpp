/*
 * Keeps a small log of page process ends and reads its last entry back. append() moves a full file
 * aside before it opens the path. newest() splits the last non-empty line at its first two tabs,
 * which works because append() blanks tabs and line breaks inside the fields.
 */
#include "till/doctor/PageProcessEndLog.h"

#include "platform/system/UniqueFd.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra {

namespace {

// A tab or line break inside a field would make another field or line.
std::string field(std::string_view text) {
    std::string clean(text);
    for (char& c : clean) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    return clean;
}

} // namespace

void PageProcessEndLog::append(std::string_view reason, std::string_view url, std::int64_t whenMs) const {
    struct stat status {};
    // The size is tested before writing, so a file of 65535 bytes still takes one more whole line.
    // The rename replaces an earlier PATH.1, so at most two files are kept.
    if (stat(m_path.c_str(), &status) == 0 && static_cast<std::size_t>(status.st_size) >= maxBytes)
        rename(m_path.c_str(), (m_path + ".1").c_str());
    const UniqueFd fd(open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!fd.valid())
        return;
    const std::string line = std::to_string(whenMs) + "\t" + field(reason) + "\t" + field(url) + "\n";
    // One write: a line from another till process cannot come inside it.
    [[maybe_unused]] const ssize_t written = write(fd.get(), line.data(), line.size());
}

void PageProcessEndLog::appendNow(const char* reason, const char* url) const {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // Making a string_view from a null pointer would be undefined behaviour.
    append(reason ? reason : "", url ? url : "", now.count());
}

std::optional<PageProcessEndLog::End> PageProcessEndLog::newest() const {
    std::ifstream in(m_path);
    std::string line, last;
    while (std::getline(in, line)) {
        if (!line.empty())
            last = line;
    }
    const std::size_t firstTab = last.find('\t');
    // npos + 1 would wrap to 0 and search from the start, so npos is passed on and finds nothing.
    const std::size_t secondTab = last.find('\t', firstTab == std::string::npos ? firstTab : firstTab + 1);
    if (firstTab == std::string::npos || secondTab == std::string::npos)
        return std::nullopt;
    End end;
    try {
        end.whenMs = std::stoll(last.substr(0, firstTab));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // With tabs at 4 and 10, as after "1700" and "crash", the reason is the 5 characters from
    // position 5.
    end.reason = last.substr(firstTab + 1, secondTab - firstTab - 1);
    end.url = last.substr(secondTab + 1);
    return end;
}

} // namespace kovra
