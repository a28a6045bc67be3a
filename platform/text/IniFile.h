#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// A profile (INI) file read the way the Windows profile functions read one, so
// that files written for the Windows tills keep their meaning: section and key
// names match without regard to ASCII letter case, the first matching section
// and the first matching key in it win, blanks around names and values are
// dropped, and a value is read up to its first 31 characters. A missing file,
// section or key reads as the default. The file is read once, when loaded;
// its text is taken as UTF-8 (ASCII in practice).
class IniFile {
public:
    // Characters of a value that a read returns at most (the Windows callers
    // read into a buffer of 32 UTF-16 units).
    static constexpr std::size_t valueLimit = 31;

    // An unreadable or missing file gives an empty profile, not an error; so
    // does a path holding a NUL character, which names no file.
    static IniFile load(const std::string& path);
    static IniFile parse(std::string_view text);

    // The value text (UTF-8), cut to valueLimit characters; fallback when the
    // section or key is absent.
    std::string text(std::string_view section, std::string_view key, std::string_view fallback = {}) const;

    // The value read as C's atoi reads it (blanks, sign, decimal digits up to
    // the first other character; wrapping modulo 2^32 rather than undefined on
    // overflow); fallback when the key is absent or its value is empty.
    std::int32_t integer(std::string_view section, std::string_view key, std::int32_t fallback = 0) const;

    // atoi as the profile readers use it, shared with the byte-list reader.
    static std::int32_t parseInteger(std::string_view text);

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    const std::string* find(std::string_view section, std::string_view key) const;

    std::vector<Section> m_sections;
};

} // namespace kovra
