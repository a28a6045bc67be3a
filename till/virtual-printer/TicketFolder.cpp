#include "till/virtual-printer/TicketFolder.h"

#include "till/preview/ReceiptPreview.h"
#include "till/virtual-printer/DurableFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace kovra::vprinter {

namespace {

// Bounds the search for a free number when other writers keep taking them.
constexpr int maxClaimAttempts = 1000;
constexpr unsigned maxTicketNumber = 99999999;

bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without RENAME_NOREPLACE still refuse to link over a name.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

std::string asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

std::string StoredTicket::summary() const {
    std::string line = "ticket " + TicketFolder::name(number) + ": " + std::to_string(bytes) + " bytes, ";
    if (!rendered)
        return line + "not rendered";
    return line + std::to_string(pages) + (pages == 1 ? " page" : " pages");
}

TicketFolder::TicketFolder(std::string directory, int paperDots)
    : m_directory(std::move(directory)), m_paperDots(paperDots) {
    m_nextNumber = highestNumberOnDisk() + 1;
}

std::string TicketFolder::name(unsigned number) {
    char text[16];
    std::snprintf(text, sizeof text, "%04u", number);
    return text;
}

std::optional<unsigned> TicketFolder::numberOf(const std::string& fileName) {
    const auto dot = fileName.find('.');
    if (dot == std::string::npos || dot < 4 || dot > 8)
        return std::nullopt;
    const std::string extension = fileName.substr(dot + 1);
    if (extension != "bin" && extension != "png" && extension != "txt")
        return std::nullopt;
    unsigned number = 0;
    for (std::size_t i = 0; i < dot; ++i) {
        if (fileName[i] < '0' || fileName[i] > '9')
            return std::nullopt;
        number = number * 10 + static_cast<unsigned>(fileName[i] - '0');
    }
    return number;
}

std::optional<unsigned> TicketFolder::highestWith(const std::string& extension) const {
    std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(m_directory.c_str()), closedir);
    std::optional<unsigned> highest;
    if (!folder)
        return highest;
    while (const dirent* entry = readdir(folder.get())) {
        const std::string fileName = entry->d_name;
        const auto number = numberOf(fileName);
        if (number && (extension.empty() || fileName.ends_with("." + extension)))
            highest = std::max(highest.value_or(0), *number);
    }
    return highest;
}

std::optional<unsigned> TicketFolder::claimNumber(const std::string& temporaryPath, std::string* error) {
    std::lock_guard lock(m_mutex);
    for (int attempt = 0; attempt < maxClaimAttempts && m_nextNumber <= maxTicketNumber; ++attempt) {
        const unsigned number = m_nextNumber;
        if (renameWithoutReplacing(temporaryPath, m_directory + "/" + name(number) + ".bin")) {
            m_nextNumber = number + 1;
            return number;
        }
        if (errno != EEXIST)
            break;
        // Another writer shares the folder: go on after its highest number.
        m_nextNumber = std::max(number, highestNumberOnDisk()) + 1;
    }
    if (error)
        *error = "no ticket number could be claimed in " + m_directory + ": " + std::strerror(errno);
    ::unlink(temporaryPath.c_str());
    return std::nullopt;
}

std::optional<StoredTicket> TicketFolder::store(std::span<const std::uint8_t> bytes, std::string* error) {
    std::string reason;
    const std::string temporary = writeSyncedTemporary(m_directory, asText(bytes), reason);
    std::optional<unsigned> number;
    if (!temporary.empty())
        number = claimNumber(temporary, &reason);
    if (!number) {
        if (error)
            *error = reason;
        return std::nullopt;
    }
    syncDirectory(m_directory);
    StoredTicket ticket{.number = *number, .bytes = bytes.size()};
    ticket.rendered = render(*number, bytes, ticket.pages);
    return ticket;
}

bool TicketFolder::render(unsigned number, std::span<const std::uint8_t> bytes, std::size_t& pages) {
    const std::string base = m_directory + "/" + name(number);
    std::string transcript;
    std::string roll;
    bool rendered = false;
    try {
        preview::ReceiptPreview preview = preview::previewReceipt(bytes, m_paperDots);
        transcript = std::move(preview.transcript);
        roll = std::move(preview.rollPng);
        pages = preview.pagePngs.size();
        rendered = true;
    } catch (const std::exception& failure) {
        transcript = std::string("render failed: ") + failure.what() + "\n";
    }
    std::string reason;
    if (rendered && !roll.empty()) {
        const std::string picture = writeSyncedTemporary(m_directory, roll, reason);
        rendered = !picture.empty() && replaceWith(picture, base + ".png", reason);
        if (!rendered)
            transcript = "render failed: " + reason + "\n" + transcript;
    }
    const std::string text = writeSyncedTemporary(m_directory, transcript, reason);
    if (!text.empty())
        replaceWith(text, base + ".txt", reason);
    return rendered;
}

} // namespace kovra::vprinter
