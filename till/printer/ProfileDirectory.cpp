#include "till/printer/ProfileDirectory.h"

#include "platform/text/Codepage.h"
#include "platform/text/IniFile.h"

#include <chrono>
#include <dirent.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <sys/stat.h>

namespace kovra {

namespace {

constexpr std::string_view profileExtension = ".ini";

// A byte list such as "29,33,0": each comma-separated number becomes one byte
// (its low 8 bits) from byte 0 on. Empty items are skipped rather than read as
// 0, numbers past the command's width are ignored, missing ones stay 0.
void readByteList(const IniFile& file, std::string_view section, std::span<Byte> command) {
    const std::string list = Codepage::toGbk(file.text(section, "cmd"));
    std::size_t filled = 0;
    std::size_t start = 0;
    while (start <= list.size() && filled < command.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string_view item = std::string_view(list).substr(start, end - start);
        if (!item.empty())
            command[filled++] = static_cast<Byte>(IniFile::parseInteger(item));
        start = end + 1;
    }
}

Byte readByte(const IniFile& file, std::string_view section, std::string_view key) {
    return static_cast<Byte>(file.integer(section, key, 0));
}

bool isProfileFile(const std::string& folder, const dirent& entry) {
    const std::string_view name = entry.d_name;
    if (name.size() < profileExtension.size() || !name.ends_with(profileExtension))
        return false;
    if (entry.d_type == DT_REG)
        return true;
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
        return false;
    struct stat status {};
    return stat((folder + "/" + entry.d_name).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

PrinterProfile profileOf(const IniFile& file) {
    PrinterProfile profile;
    readByteList(file, "roll", profile.roll);
    profile.rollP1 = readByte(file, "roll", "p1");
    profile.rollP2 = readByte(file, "roll", "p2");
    readByteList(file, "cut", profile.cut);
    profile.cutP = readByte(file, "cut", "p");
    readByteList(file, "zoom", profile.zoom);
    profile.zoomP1 = readByte(file, "zoom", "p1");
    profile.zoomP2 = readByte(file, "zoom", "p2");
    profile.zoomBoth = profile.zoomP1 | profile.zoomP2;
    readByteList(file, "align", profile.align);
    readByteList(file, "img", profile.img);
    readByteList(file, "imgPrint", profile.imgPrint);
    readByteList(file, "cashdraw", profile.cashdraw);
    readByteList(file, "beep", profile.beep);
    profile.supportsProcessId = file.integer("status", "processId", 0) != 0;
    return profile;
}

// What tells one version of a file from another: which file the path names
// now, and its size and times. Rewriting a profile changes its modification
// time (nanoseconds here), replacing it changes the inode.
struct FileVersion {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;

    static FileVersion of(const struct stat& status) {
        return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
    }

    bool operator==(const FileVersion& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               sameTime(modified, other.modified) && sameTime(changed, other.changed);
    }

private:
    static bool sameTime(const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    }
};

// File times advance in ticks of the kernel's clock (milliseconds), or of two
// seconds on some file systems: a file written within this long before it was
// parsed could be written again with the same size and time.
constexpr std::chrono::seconds timeTickMargin{3};

bool changedSince(const timespec& modified, const std::chrono::system_clock::time_point& moment) {
    const auto sinceEpoch =
        std::chrono::seconds(modified.tv_sec) + std::chrono::nanoseconds(modified.tv_nsec);
    return std::chrono::system_clock::time_point(
               std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch)) >= moment;
}

} // namespace

// The profiles parsed so far, by path, each with the version of the file it
// was parsed from. A receipt opens its printer, and so loads its model, every
// time; one stat() answers whether the parse of last time still holds, and
// within the recheck interval after that answer the parse is taken without
// asking again (a system call costs about a microsecond, as much as the rest
// of a receipt's reading). A parse is kept only for a file that had not been
// written for a while when it was parsed (see timeTickMargin); one being
// edited is parsed each time.
class ParsedProfiles {
public:
    explicit ParsedProfiles(std::chrono::milliseconds recheckInterval) : m_recheckInterval(recheckInterval) {}

    PrinterProfile read(const std::string& path) {
        const auto now = std::chrono::steady_clock::now();
        if (std::optional<PrinterProfile> checkedLately = parseCheckedSince(path, now - m_recheckInterval))
            return *std::move(checkedLately);
        struct stat status {};
        if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            forget(path);
            return profileOf(IniFile::load(path)); // no profile file: nothing worth keeping
        }
        const FileVersion version = FileVersion::of(status);
        {
            const std::lock_guard lock(m_mutex);
            const auto found = m_entries.find(path);
            if (found != m_entries.end() && found->second.version == version) {
                found->second.checkedAt = now;
                return found->second.profile;
            }
        }
        const auto parsedAt = std::chrono::system_clock::now();
        const PrinterProfile profile = profileOf(IniFile::load(path));
        if (changedSince(version.modified, parsedAt - timeTickMargin))
            forget(path);
        else
            keep(path, Entry{version, profile, now});
        return profile;
    }

private:
    struct Entry {
        FileVersion version;
        PrinterProfile profile;
        std::chrono::steady_clock::time_point checkedAt;
    };

    std::optional<PrinterProfile> parseCheckedSince(const std::string& path,
                                                    std::chrono::steady_clock::time_point moment) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_entries.find(path);
        if (found == m_entries.end() || found->second.checkedAt <= moment)
            return std::nullopt;
        return found->second.profile;
    }

    void keep(const std::string& path, Entry entry) {
        const std::lock_guard lock(m_mutex);
        m_entries.insert_or_assign(path, std::move(entry));
    }

    void forget(const std::string& path) {
        const std::lock_guard lock(m_mutex);
        m_entries.erase(path);
    }

    const std::chrono::milliseconds m_recheckInterval;
    std::mutex m_mutex;
    std::map<std::string, Entry, std::less<>> m_entries;
};

ProfileDirectory::ProfileDirectory(std::string folder, std::chrono::milliseconds recheckInterval)
    : m_folder(std::move(folder)), m_parsed(std::make_shared<ParsedProfiles>(recheckInterval)) {}

bool ProfileDirectory::isSafeModelName(std::string_view model) {
    // A NUL would end the path early when the file is opened, so that
    // "notes.txt" + NUL reads "dev/notes.txt" instead of a profile.
    return model.find('/') == std::string_view::npos && model.find('\\') == std::string_view::npos &&
           model.find("..") == std::string_view::npos && model.find('\0') == std::string_view::npos;
}

std::string ProfileDirectory::pathOf(std::string_view model) const {
    const std::string name = model.empty() ? std::string("normal") : std::string(model);
    return m_folder + "/" + name + std::string(profileExtension);
}

PrinterProfile ProfileDirectory::read(std::string_view model) const {
    if (!isSafeModelName(model))
        return PrinterProfile();
    const std::string path = pathOf(model);
    // The file system would see the path only up to a NUL: another file.
    if (path.find('\0') != std::string::npos)
        return PrinterProfile();
    return m_parsed->read(path);
}

std::vector<std::string> ProfileDirectory::modelNames() const {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(m_folder.c_str()), closedir);
    if (!folder)
        return names;
    while (const dirent* entry = readdir(folder.get())) {
        if (isProfileFile(m_folder, *entry)) {
            const std::string_view name = entry->d_name;
            names.emplace_back(name.substr(0, name.size() - profileExtension.size()));
        }
    }
    return names;
}

} // namespace kovra
