/*
 * Formats console messages as escaped text entries and appends them to a log file bounded by
 * rotation. An append cuts the message and source and builds the entry before it opens the file,
 * so the size check knows the exact bytes to be added. No descriptor outlives the call.
 */
#include "till/shell/ConsoleLog.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra {

namespace {

// Line breaks inside a field would start what reads as a new entry.
void appendEscaped(std::string& text, std::string_view field) {
    for (const char c : field) {
        if (c == '\r')
            text.append("\\r");
        else if (c == '\n')
            text.append("\\n");
        else
            text.push_back(c);
    }
}

// Cut at a character boundary, so that the entry stays UTF-8.
std::string_view cutToBytes(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    // Steps back while the first dropped byte is a UTF-8 continuation byte: cutting 61 C3 A9 to 2
    // bytes sees A9, then C3, and keeps only 61.
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return text.substr(0, bytes);
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        // write may take only part of the bytes, hence the loop; on an error the rest is dropped.
        if (written <= 0)
            return;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

} // namespace

std::string ConsoleLog::entry(std::string_view message, std::string_view source, unsigned line) {
    std::string text;
    text.append("Message: ");
    appendEscaped(text, message);
    text.append("\r\nSource: ");
    appendEscaped(text, source);
    text.append("\r\nLine: ").append(std::to_string(line)).append("\r\n");
    text.append(23, '-').append("\r\n");
    return text;
}

bool ConsoleLog::isFull(int fd, std::size_t adding) const {
    struct stat status {};
    // An empty file is never full, so an entry larger than the limit is still written.
    if (fstat(fd, &status) != 0 || status.st_size == 0)
        return false;
    return static_cast<std::size_t>(status.st_size) + adding > m_limits.fileBytes;
}

int ConsoleLog::open() const {
    return ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

void ConsoleLog::append(std::string_view message, std::string_view source, unsigned line) {
    if (m_path.empty())
        m_path = m_startDirectory + "/console.log";
    const std::string_view kept = cutToBytes(message, m_limits.messageBytes);
    const std::string bytes =
        kept.size() < message.size()
            ? entry(std::string(kept) + " [" + std::to_string(message.size() - kept.size()) + " bytes cut]",
                    cutToBytes(source, m_limits.messageBytes), line)
            : entry(message, cutToBytes(source, m_limits.messageBytes), line);

    int fd = open();
    if (fd >= 0 && isFull(fd, bytes.size())) {
        // The current file becomes the previous one, which goes.
        close(fd);
        // The open descriptor would follow the renamed file, so it is closed first and the path
        // opened again; rename replaces an older ".1".
        std::rename(m_path.c_str(), (m_path + ".1").c_str());
        fd = open();
    }
    if (fd < 0)
        return;
    writeAll(fd, bytes);
    close(fd);
}

} // namespace kovra
