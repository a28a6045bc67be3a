#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kovra {

// The page's console messages, appended to "console.log" in the directory the
// till was started from. The path is fixed by the first message and never
// recomputed, so a later change of the current directory does not move it.
// A till runs for years and any frame may log: the file is bounded, the
// previous one kept as "console.log.1", and an entry cannot forge another.
struct ConsoleLogLimits {
    std::size_t fileBytes = 8 * 1024 * 1024; // past this the file is rotated
    std::size_t messageBytes = 64 * 1024;    // longer messages are cut
};

class ConsoleLog {
public:
    using Limits = ConsoleLogLimits;

    explicit ConsoleLog(std::string startDirectory, Limits limits = Limits())
        : m_startDirectory(std::move(startDirectory)), m_limits(limits) {}

    // One entry: "Message: ", CR LF, "Source: ", CR LF, "Line: ", CR LF and 23
    // hyphens, CR LF; the strings as UTF-8 bytes, each CR and LF in them
    // written as the two characters "\r" and "\n".
    static std::string entry(std::string_view message, std::string_view source, unsigned line);

    // Appends one entry; a file that cannot be opened loses the message
    // silently, as the page must go on regardless.
    void append(std::string_view message, std::string_view source, unsigned line);
    const std::string& path() const { return m_path; }

private:
    int open() const;
    bool isFull(int fd, std::size_t adding) const;

    std::string m_startDirectory;
    Limits m_limits;
    std::string m_path;
};

} // namespace kovra
