#include "platform/text/IniFile.h"

#include <fstream>
#include <iterator>

namespace kovra {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

// Windows drops one pair of matching quotes around a value.
std::string_view withoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The bytes of the UTF-8 character that `lead` starts. A byte that starts
// none (a stray continuation byte, or one UTF-8 never uses) is a character by
// itself, as a decoder turns it into one replacement character.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return lead < 0xF8 ? 4 : 1;
}

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The first `limit` characters of UTF-8 text, none cut in half. A character
// takes only the continuation bytes its lead byte announces, so a run of
// malformed bytes counts byte by byte and cannot stretch one character (and
// with it the value) without bound.
std::string firstCharacters(std::string_view text, std::size_t limit) {
    std::size_t end = 0;
    for (std::size_t characters = 0; characters < limit && end < text.size(); ++characters) {
        const std::size_t length = sequenceLength(static_cast<unsigned char>(text[end]));
        std::size_t taken = 1;
        while (taken < length && end + taken < text.size() && isContinuation(text[end + taken]))
            ++taken;
        end += taken;
    }
    return std::string(text.substr(0, end));
}

} // namespace

IniFile IniFile::load(const std::string& path) {
    // The file system would see the path only up to a NUL: another file.
    if (path.find('\0') != std::string::npos)
        return IniFile();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return IniFile();
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(text);
}

IniFile IniFile::parse(std::string_view text) {
    constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";
    if (text.starts_with(utf8Bom))
        text.remove_prefix(utf8Bom.size());

    IniFile file;
    // Lines before the first header belong to a section without a name, as on
    // Windows; no lookup names it, so they are never read.
    file.m_sections.push_back(Section{});
    while (!text.empty()) {
        const std::size_t lineEnd = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, lineEnd));
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);

        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.rfind(']');
            if (close != std::string_view::npos)
                file.m_sections.push_back(Section{std::string(trimmed(line.substr(1, close - 1))), {}});
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        file.m_sections.back().entries.push_back(Entry{std::string(trimmed(line.substr(0, equals))),
                                                       std::string(trimmed(line.substr(equals + 1)))});
    }
    return file;
}

const std::string* IniFile::find(std::string_view section, std::string_view key) const {
    for (const Section& candidate : m_sections) {
        if (!sameName(candidate.name, section))
            continue;
        // Only the first section of that name is searched, as on Windows.
        for (const Entry& entry : candidate.entries) {
            if (sameName(entry.key, key))
                return &entry.value;
        }
        return nullptr;
    }
    return nullptr;
}

std::string IniFile::text(std::string_view section, std::string_view key, std::string_view fallback) const {
    const std::string* value = find(section, key);
    return firstCharacters(value ? withoutQuotes(*value) : fallback, valueLimit);
}

std::int32_t IniFile::integer(std::string_view section, std::string_view key, std::int32_t fallback) const {
    const std::string value = text(section, key);
    if (value.empty())
        return fallback;
    return parseInteger(value);
}

std::int32_t IniFile::parseInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

} // namespace kovra
