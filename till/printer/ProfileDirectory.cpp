#include "till/printer/ProfileDirectory.h"

#include "platform/Codepage.h"
#include "platform/IniFile.h"

#include <dirent.h>
#include <memory>
#include <span>
#include <sys/stat.h>

namespace kovra {

namespace {

constexpr std::string_view profileExtension = ".ini";

// A byte list such as "29,33,0": each comma-separated number becomes one byte
// (its low 8 bits) from byte 0 on. Empty items are skipped rather than read as
// 0, numbers past the command's width are ignored, missing ones stay 0.
void readByteList(const IniFile& file, std::string_view section, std::span<Byte> command) {
    const std::string list = Codepage::utf8ToAnsi(file.text(section, "cmd"));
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

} // namespace

bool ProfileDirectory::isSafeModelName(std::u16string_view model) {
    // A NUL would end the path early when the file is opened, so that
    // "notes.txt" + NUL reads "dev/notes.txt" instead of a profile.
    return model.find(u'/') == std::u16string_view::npos && model.find(u'\\') == std::u16string_view::npos &&
           model.find(u"..") == std::u16string_view::npos && model.find(u'\0') == std::u16string_view::npos;
}

std::string ProfileDirectory::pathOf(std::u16string_view model) const {
    const std::string name = model.empty() ? std::string("normal") : Codepage::utf16ToUtf8(model);
    return m_folder + "/" + name + std::string(profileExtension);
}

PrinterProfile ProfileDirectory::read(std::u16string_view model) const {
    PrinterProfile profile;
    if (!isSafeModelName(model))
        return profile;
    const IniFile file = IniFile::load(pathOf(model));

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
    return profile;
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
