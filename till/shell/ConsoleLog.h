#pragma once

#include <string>
#include <string_view>

namespace kovra {

// The page's console messages, appended to "console.log" in the directory the
// till was started from. The path is fixed by the first message and never
// recomputed, so a later change of the current directory does not move it.
class ConsoleLog {
public:
    explicit ConsoleLog(std::string startDirectory) : m_startDirectory(std::move(startDirectory)) {}

    // One entry: "Message: ", CR LF, "Source: ", CR LF, "Line: ", CR LF and 23
    // hyphens, CR LF; the strings as UTF-8 bytes.
    static std::string entry(std::string_view message, std::string_view source, unsigned line);

    // Appends one entry; a file that cannot be opened loses the message
    // silently, as the page must go on regardless.
    void append(std::string_view message, std::string_view source, unsigned line);
    const std::string& path() const { return m_path; }

private:
    std::string m_startDirectory;
    std::string m_path;
};

} // namespace kovra
