#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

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
// can never take the same one.
class TicketFolder {
public:
    TicketFolder(std::string directory, int paperDots);

    const std::string& directory() const { return m_directory; }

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
    // other name.
    static std::optional<unsigned> numberOf(const std::string& fileName);

private:
    std::optional<unsigned> claimNumber(const std::string& temporaryPath, std::string* error);
    unsigned highestNumberOnDisk() const { return highestWith({}).value_or(0); }
    bool render(unsigned number, std::span<const std::uint8_t> bytes, std::size_t& pages);

    std::string m_directory;
    int m_paperDots;
    std::mutex m_mutex; // guards the allocator
    unsigned m_nextNumber = 1;
};

} // namespace kovra::vprinter
