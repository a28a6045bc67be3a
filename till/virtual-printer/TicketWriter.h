#pragma once

#include "till/virtual-printer/TicketFolder.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kovra::vprinter {

// Stores received tickets on worker threads, so that syncing and rendering
// one ticket never holds up the connections that are still receiving.
// Destroying it stores every ticket handed over first.
class TicketWriter {
public:
    using Stored = std::function<void(const StoredTicket&)>;
    using Failed = std::function<void(const std::string& reason)>;

    TicketWriter(TicketFolder& folder, unsigned threads, Stored stored, Failed failed);
    ~TicketWriter();
    TicketWriter(const TicketWriter&) = delete;
    TicketWriter& operator=(const TicketWriter&) = delete;

    void submit(std::vector<std::uint8_t> bytes);
    // Tickets handed over and not yet stored.
    std::size_t pending() const;

private:
    void work(std::stop_token stop);

    TicketFolder& m_folder;
    Stored m_stored;
    Failed m_failed;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<std::vector<std::uint8_t>> m_queue;
    std::size_t m_inProgress = 0;
    std::vector<std::jthread> m_workers; // last: they start using the members above
};

} // namespace kovra::vprinter
