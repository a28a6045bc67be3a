// Printer model profiles: the INI reader on any text, and the profile loader
// on a file holding that text. The input's first line is also taken as a
// model name, which must never reach a file outside the profile folder.
#include "platform/text/IniFile.h"
#include "till/printer/ProfileDirectory.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using namespace kovra;

constexpr std::string_view sections[] = {"roll", "cut",      "zoom",     "align",
                                         "img",  "imgPrint", "cashdraw", "beep"};
constexpr std::string_view keys[] = {"cmd", "p", "p1", "p2"};

// A folder of its own per fuzzing process, holding the one profile "fuzz";
// removed again when the process ends.
class ProfileFolder {
public:
    ProfileFolder() {
        if (!mkdtemp(m_path.data()))
            std::abort();
    }
    ~ProfileFolder() { std::filesystem::remove_all(m_path); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path = "/tmp/kovra-ini-fuzz-XXXXXX";
};

const std::string& profileFolder() {
    static const ProfileFolder folder;
    return folder.path();
}

void check(bool holds) {
    if (!holds)
        std::abort();
}

// What a safe model name may not hold once it is a path: a separator, a
// parent reference, or a NUL that would end the path early.
bool staysInFolder(std::string_view name) {
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const IniFile ini = IniFile::parse(text);
    for (std::string_view section : sections) {
        for (std::string_view key : keys) {
            const std::string value = ini.text(section, key);
            // A character of UTF-8 takes at most four bytes, valid or not.
            check(value.size() <= 4 * IniFile::valueLimit);
            ini.integer(section, key, 7);
        }
    }
    const std::string_view firstLine = text.substr(0, text.find('\n'));
    ini.text(firstLine, firstLine, "fallback");
    IniFile::parseInteger(text);

    {
        std::ofstream file(profileFolder() + "/fuzz.ini", std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const ProfileDirectory profiles(profileFolder());
    const PrinterProfile profile = profiles.read("fuzz");
    check(profile.zoomBoth == (profile.zoomP1 | profile.zoomP2));

    const std::string model(firstLine);
    if (ProfileDirectory::isSafeModelName(model))
        check(staysInFolder(model));
    profiles.read(model);
    return 0;
}
