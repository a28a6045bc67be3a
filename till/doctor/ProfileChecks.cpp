/*
 * Looks through printer profiles for lines that the till would ignore or read differently from how
 * they look. profiles() lists the folder, profileCheck() reads one file and sums up its problems,
 * and profileProblems() walks the text through lineProblem(). The current section is carried from
 * line to line in variables of profileProblems(), so lines must be judged in file order. Names are
 * matched against the knownSections table without regard to ASCII case.
 */
#include "platform/text/IniFile.h"
#include "till/doctor/DoctorChecks.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace fs = std::filesystem;

namespace kovra {

namespace {

// What the till reads of a profile (till/printer ProfileDirectory), and the
// paper width the receipt preview reads: every other section or key is
// passed over, usually a misspelt name.
struct KnownSection {
    std::string_view name;
    // Sections with fewer than three keys leave the rest as empty views, which a key lookup has to
    // skip.
    std::array<std::string_view, 3> keys;
};
constexpr std::array<KnownSection, 10> knownSections{{
    {"roll", {"cmd", "p1", "p2"}},
    {"cut", {"cmd", "p"}},
    {"zoom", {"cmd", "p1", "p2"}},
    {"align", {"cmd"}},
    {"img", {"cmd"}},
    {"imgPrint", {"cmd"}},
    {"cashdraw", {"cmd"}},
    {"beep", {"cmd"}},
    {"status", {"processId"}},
    {"paper", {"width"}},
}};

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool sameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

const KnownSection* sectionNamed(std::string_view name) {
    for (const KnownSection& section : knownSections) {
        if (sameName(section.name, name))
            return &section;
    }
    return nullptr;
}

bool isNumber(std::string_view text) {
    text = trimmed(text);
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A value the reader takes otherwise than it reads: cut short, or with an
// item that is no number (read as its leading digits, often 0).
std::string valueProblem(std::string_view key, std::string_view value) {
    // Tested first, so a value that is too long is told as cut and its items are not looked at.
    if (value.size() > IniFile::valueLimit)
        return "value of " + std::string(key) + " is cut to its first 31 characters";
    if (sameName(key, "cmd")) {
        std::size_t start = 0;
        // In "27,x1" the items run from 0 to 2 and from 3 to 5, and x1 is told. After the last
        // item start is one past the size, which ends the loop. Empty items, as in "27,,64", are
        // accepted.
        while (start <= value.size()) {
            const std::size_t end = std::min(value.find(',', start), value.size());
            const std::string_view item = value.substr(start, end - start);
            if (!item.empty() && !isNumber(item))
                return "byte \"" + std::string(item) + "\" of cmd is not a decimal number";
            start = end + 1;
        }
        return {};
    }
    return value.empty() || isNumber(value) ? std::string() : std::string(key) + " is not a number";
}

std::string lineProblem(std::string_view line, const KnownSection*& section, bool& inSection) {
    if (line.empty() || line.front() == ';')
        return {};
    if (line.front() == '[') {
        const std::size_t close = line.rfind(']');
        // Such a header leaves the section as it was, so the keys after it are still judged by the
        // section before.
        if (close == std::string_view::npos)
            return "section header without \"]\" (the line is passed over)";
        const std::string_view name = trimmed(line.substr(1, close - 1));
        section = sectionNamed(name);
        // Set for an unknown section too. A null section with inSection true keeps that section's
        // keys quiet, while a null section with inSection false means that no header has come yet.
        inSection = true;
        return section ? std::string() : "unknown section [" + std::string(name) + "]";
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return "neither a section, a key=value nor a ; comment (the line is passed over)";
    if (!inSection)
        return "key before any section (never read)";
    if (!section)
        return {}; // already told at its section
    const std::string_view key = trimmed(line.substr(0, equals));
    // The empty filler entries are skipped, or a line such as "=5" with its empty key would match
    // one.
    if (std::none_of(section->keys.begin(), section->keys.end(),
                     [&](std::string_view known) { return !known.empty() && sameName(known, key); }))
        return "unknown key \"" + std::string(key) + "\" in [" + std::string(section->name) + "]";
    return valueProblem(key, trimmed(line.substr(equals + 1)));
}

bool isProfileFile(const fs::directory_entry& entry) {
    std::error_code error;
    // With the error_code, an entry whose type cannot be read counts as no profile instead of
    // throwing.
    return entry.path().extension() == ".ini" && entry.is_regular_file(error);
}

DoctorCheck profileCheck(const fs::path& path, const std::string& shownName) {
    DoctorCheck check("profile " + shownName);
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that will not open has failbit set without eofbit. An empty file does not end up
    // here: it has no problems and is told as read.
    if (!in && !in.eof()) {
        check.status = DoctorCheck::Status::Fail;
        check.detail = "cannot be read: the printers of this model get no commands";
        return check;
    }
    check.reasons = DoctorChecks::profileProblems(text);
    if (check.reasons.empty()) {
        check.detail = "read as written";
        return check;
    }
    check.status = DoctorCheck::Status::Warn;
    // Three problems give the first one followed by "(and 2 more)"; the full list stays in
    // reasons.
    check.detail = check.reasons.front();
    if (check.reasons.size() > 1)
        check.detail += " (and " + std::to_string(check.reasons.size() - 1) + " more)";
    return check;
}

} // namespace

std::vector<std::string> DoctorChecks::profileProblems(const std::string& text) {
    std::string_view rest = text;
    if (rest.starts_with("\xEF\xBB\xBF"))
        rest.remove_prefix(3);
    std::vector<std::string> problems;
    const KnownSection* section = nullptr;
    bool inSection = false;
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        const std::string problem = lineProblem(trimmed(rest.substr(0, end)), section, inSection);
        // For "[cut]" and a newline, end is 5 and 6 characters go. A last line without a newline
        // takes all the rest with it, which ends the loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!problem.empty())
            problems.push_back("line " + std::to_string(number) + ": " + problem);
    }
    return problems;
}

std::vector<DoctorCheck> DoctorChecks::profiles(const std::string& folder) {
    std::error_code error;
    std::vector<fs::path> files;
    // A folder that cannot be opened sets error and gives an empty range, so it arrives at the
    // files.empty() branch with its reason.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (isProfileFile(entry))
            files.push_back(entry.path());
    }
    if (files.empty()) {
        const std::string why = error ? "cannot list " + folder + "/: " + error.message()
                                      : "no model profile (*.ini) in " + folder + "/";
        return {DoctorCheck("profiles", DoctorCheck::Status::Fail, why + "; the printers get no commands")};
    }
    // Directory order is unspecified; sorting keeps the findings in the same order from run to
    // run.
    std::sort(files.begin(), files.end());
    std::vector<DoctorCheck> checks;
    checks.reserve(files.size());
    for (const fs::path& file : files)
        checks.push_back(profileCheck(file, folder + "/" + file.filename().string()));
    return checks;
}

} // namespace kovra
