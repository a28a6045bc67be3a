#pragma once

#include "platform/system/UniqueFd.h"
#include "till/virtual-printer/TicketRetention.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kovra::vprinter {

// What became of one stored ticket.
struct StoredTicket {
    unsigned number = 0;
    std::size_t bytes = 0;
    std::size_t pages = 0;
    bool rendered = false;
    // "ticket 0003: 1234 bytes, 2 pages"
    std::string summary() const;
};

// The folder where every ticket a printer received lands as NNNN.bin (the
// bytes), NNNN.png (the roll) and NNNN.txt (the transcript). Numbers go on
// from the highest one already there. Several processes (the network printer
// and the spooler backend) may share one folder: a number is claimed by
// renaming the finished .bin into place without replacing, so two writers
// can never take the same one. The folder is opened once; every file is
// named relative to it. The oldest tickets go when the limits are reached.
class TicketFolder {
public:
    // Numbers run up to seven digits; longer names are none of ours.
    static constexpr unsigned maxTicketNumber = 9999999;

    // Opens the folder at `directory` (the printer's own; a link to a folder
    // is followed).
    TicketFolder(std::string directory, int paperDots, RetentionLimits limits = {});
    // A folder opened and checked by the caller, `directory` its name in
    // messages.
    TicketFolder(UniqueFd folder, std::string directory, int paperDots, RetentionLimits limits = {});

    const std::string& directory() const { return m_directory; }
    // The open folder, for reading its files by name.
    int descriptor() const { return m_folder.get(); }

    // Keeps the bytes first (synced to disk) and renders them afterwards, so
    // a render that fails loses nothing. Empty when even the bytes could not
    // be written (the reason in `error`).
    std::optional<StoredTicket> store(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

    // The highest ticket number that has a file with this extension
    // ("png"), written by this process or any other.
    std::optional<unsigned> highestWith(const std::string& extension) const;

    // "0042" from 42: at least four digits.
    static std::string name(unsigned number);
    // The number of a ticket file name ("0042.png" gives 42); empty for any
    // other name, and for numbers past maxTicketNumber.
    static std::optional<unsigned> numberOf(const std::string& fileName);

private:
    std::optional<unsigned> claimNumber(const std::string& temporaryPath, std::string* error);
    unsigned highestNumberOnDisk() const { return highestWith({}).value_or(0); }
    bool render(unsigned number, std::span<const std::uint8_t> bytes, std::size_t& pages);
    bool writeFile(const std::string& name, std::string_view contents, std::string& problem);

    UniqueFd m_folder;
    std::string m_directory;
    int m_paperDots;
    RetentionLimits m_limits;
    std::mutex m_mutex; // guards the allocator
    unsigned m_nextNumber = 1;
};

} // namespace kovra::vprinter
