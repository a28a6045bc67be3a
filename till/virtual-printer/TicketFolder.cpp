/*
 * Stores received bytes as numbered ticket files and renders each ticket beside them. store()
 * makes room, writes a synced temporary file, claims a number by renaming it, and only then
 * renders the picture and transcript and applies the limits. The mutex covers just the choice of
 * number, so threads can write and render at the same time. Clashes with other processes are
 * settled by the rename, which fails when the name exists.
 */
#include "till/virtual-printer/TicketFolder.h"

#include "till/preview/ReceiptPreview.h"
#include "till/virtual-printer/DurableFile.h"
#include "till/virtual-printer/FolderListing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace kovra::vprinter {

namespace {

// Bounds the search for a free number when other writers keep taking them.
constexpr int maxClaimAttempts = 1000;
// A few bytes can feed a long stretch of paper ("ESC d 255" is 255 empty
// lines from 3 bytes); the transcript kept is bounded by what was sent.
constexpr std::size_t transcriptBytesPerInputByte = 16;
constexpr std::size_t transcriptBytesAlways = 64 * 1024;

std::string asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Cuts the transcript at the end of a line within its share of the input,
// with the marker that the interpreter's own cap uses.
void capTranscript(std::string& transcript, std::size_t inputBytes) {
    // For the 3 bytes of "ESC d 255" the cap is 65536 + 16 * 3 = 65584 bytes.
    const std::size_t cap = transcriptBytesAlways + transcriptBytesPerInputByte * inputBytes;
    if (transcript.size() <= cap)
        return;
    // Searching back from cap - 1 keeps the newline itself within the cap. With no newline there,
    // the whole text goes and only the marker stays; the marker is added on top of the cap.
    const auto lineEnd = transcript.rfind('\n', cap - 1);
    transcript.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
    transcript += "[transcript truncated]\n";
}

} // namespace

std::string StoredTicket::summary() const {
    std::string line = "ticket " + TicketFolder::name(number) + ": " + std::to_string(bytes) + " bytes, ";
    if (!rendered)
        return line + "not rendered";
    return line + std::to_string(pages) + (pages == 1 ? " page" : " pages");
}

TicketFolder::TicketFolder(std::string directory, int paperDots, RetentionLimits limits)
    : TicketFolder(UniqueFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), directory,
                   paperDots, limits) {}

TicketFolder::TicketFolder(UniqueFd folder, std::string directory, int paperDots, RetentionLimits limits)
    : m_folder(std::move(folder)), m_directory(std::move(directory)), m_paperDots(paperDots),
      m_limits(limits) {
    // A folder without tickets gives 0 + 1, so numbering starts at 0001.
    m_nextNumber = highestNumberOnDisk() + 1;
}

std::string TicketFolder::name(unsigned number) {
    // The width pads but does not cut: 42 becomes "0042" and 12345 stays "12345".
    char text[16];
    std::snprintf(text, sizeof text, "%04u", number);
    return text;
}

std::optional<unsigned> TicketFolder::numberOf(const std::string& fileName) {
    constexpr std::size_t maxDigits = 7; // maxTicketNumber
    const auto dot = fileName.find('.');
    // The position of the first dot is also the count of digits: "042.png" is refused at 3. At
    // most seven digits keeps the result within maxTicketNumber and clear of overflow.
    if (dot == std::string::npos || dot < 4 || dot > maxDigits)
        return std::nullopt;
    // Everything after the first dot must match, so "0042.bin.tmp" is no ticket file.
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
    std::optional<unsigned> highest;
    for (const std::string& fileName : namesIn(m_folder.get())) {
        const auto number = numberOf(fileName);
        // An empty extension accepts all three kinds, so a .png or .txt whose .bin is gone still
        // counts towards the highest number.
        if (number && (extension.empty() || fileName.ends_with("." + extension)))
            highest = std::max(highest.value_or(0), *number);
    }
    return highest;
}

// Uses up the temporary file either way: it is renamed to its ticket name on success and unlinked
// on failure. After a clash the search resumes past both the number tried and the highest on disk:
// if 7 is taken and the folder reaches 12, the next try is 13. Taking the larger of the two means
// each try moves forward.
std::optional<unsigned> TicketFolder::claimNumber(const std::string& temporaryName, std::string* error) {
    std::lock_guard lock(m_mutex);
    std::string reason = "no free ticket number after " + std::to_string(maxClaimAttempts) + " tries";
    for (int attempt = 0; attempt < maxClaimAttempts; ++attempt) {
        if (m_nextNumber > maxTicketNumber) {
            reason = "the ticket numbers are used up (the highest is " + name(maxTicketNumber) +
                     "); move the tickets away to start again at 0001";
            break;
        }
        const unsigned number = m_nextNumber;
        if (renameWithoutReplacing(m_folder.get(), temporaryName, name(number) + ".bin")) {
            m_nextNumber = number + 1;
            return number;
        }
        // Only a name already taken is worth another try; any other error would stop the next
        // number as well.
        if (errno != EEXIST) {
            reason = "cannot name the ticket " + name(number) + ".bin: " + std::strerror(errno);
            break;
        }
        // Another writer shares the folder: go on after its highest number.
        m_nextNumber = std::max(number, highestNumberOnDisk()) + 1;
    }
    if (error)
        *error = m_directory + ": " + reason;
    ::unlinkat(m_folder.get(), temporaryName.c_str(), 0);
    return std::nullopt;
}

std::optional<StoredTicket> TicketFolder::store(std::span<const std::uint8_t> bytes, std::string* error) {
    std::string reason;
    std::string temporary;
    if (!m_folder.valid())
        reason = "cannot open the folder";
    else if (makeRoomForTicket(m_folder.get(), m_limits, bytes.size(), 0, reason))
        temporary = writeSyncedTemporary(m_folder.get(), asText(bytes), reason);
    std::optional<unsigned> number;
    // claimNumber() fills in the error itself, so the branch below covers only failures before a
    // number was sought.
    if (!temporary.empty())
        number = claimNumber(temporary, error);
    else if (error)
        *error = m_directory + ": " + reason;
    if (!number)
        return std::nullopt;
    // Syncing the directory puts the new name on disk before the slower rendering begins.
    syncDirectory(m_folder.get());
    StoredTicket ticket{.number = *number, .bytes = bytes.size()};
    ticket.rendered = render(*number, bytes, ticket.pages);
    dropTicketsOverLimits(m_folder.get(), m_limits, *number);
    return ticket;
}

bool TicketFolder::writeFile(const std::string& fileName, std::string_view contents, std::string& problem) {
    const std::string temporary = writeSyncedTemporary(m_folder.get(), contents, problem);
    return !temporary.empty() && replaceWith(m_folder.get(), temporary, fileName, problem);
}

// False means that the preview threw or the .png could not be written; the stored .bin is not
// touched. The .png goes first so that its failure can still be noted in the transcript. An empty
// roll counts as rendered and leaves no .png.
bool TicketFolder::render(unsigned number, std::span<const std::uint8_t> bytes, std::size_t& pages) {
    const std::string base = name(number);
    std::string transcript;
    std::string roll;
    bool rendered = false;
    try {
        preview::ReceiptPreview preview = preview::previewReceipt(bytes, m_paperDots);
        transcript = std::move(preview.transcript);
        roll = std::move(preview.rollPng);
        pages = preview.pagePngs.size();
        // Set last, so an exception from the preview leaves it false.
        rendered = true;
    } catch (const std::exception& failure) {
        transcript = std::string("render failed: ") + failure.what() + "\n";
    }
    // The cap comes before a .png failure is put in front, so that line is not cut off.
    capTranscript(transcript, bytes.size());
    if (rendered && !roll.empty()) {
        std::string problem;
        rendered = writeFile(base + ".png", roll, problem);
        if (!rendered)
            transcript = "render failed: " + problem + "\n" + transcript;
    }
    std::string ignored; // nobody is left to tell when even the transcript cannot be kept
    writeFile(base + ".txt", transcript, ignored);
    return rendered;
}

} // namespace kovra::vprinter
