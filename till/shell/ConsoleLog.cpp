#include "till/shell/ConsoleLog.h"

#include <fcntl.h>
#include <unistd.h>

namespace kovra {

std::string ConsoleLog::entry(std::string_view message, std::string_view source, unsigned line) {
    std::string text;
    text.append("Message: ").append(message).append("\r\n");
    text.append("Source: ").append(source).append("\r\n");
    text.append("Line: ").append(std::to_string(line)).append("\r\n");
    text.append(23, '-').append("\r\n");
    return text;
}

void ConsoleLog::append(std::string_view message, std::string_view source, unsigned line) {
    if (m_path.empty())
        m_path = m_startDirectory + "/console.log";
    const int fd = open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string bytes = entry(message, source, line);
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const ssize_t written = write(fd, rest.data(), rest.size());
        if (written <= 0)
            break;
        rest.remove_prefix(static_cast<size_t>(written));
    }
    close(fd);
}

} // namespace kovra
