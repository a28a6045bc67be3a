/*
 * Passes tickets through one queue guarded by a mutex: submit() appends and wakes a worker, which
 * takes the oldest and stores it with the mutex released. The callbacks run on the worker threads,
 * so two may run at once.
 */
#include "till/virtual-printer/TicketWriter.h"

namespace kovra::vprinter {

TicketWriter::TicketWriter(TicketFolder& folder, unsigned threads, Stored stored, Failed failed)
    : m_folder(folder), m_stored(std::move(stored)), m_failed(std::move(failed)) {
    for (unsigned i = 0; i < std::max(threads, 1u); ++i)
        m_workers.emplace_back([this](std::stop_token stop) { work(stop); });
}

TicketWriter::~TicketWriter() {
    // All workers are asked before any is joined, so they empty the queue side by side.
    for (auto& worker : m_workers)
        worker.request_stop();
    m_workers.clear(); // joins; the workers empty the queue before they end
}

void TicketWriter::submit(std::vector<std::uint8_t> bytes) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(bytes));
    }
    m_wake.notify_one();
}

std::size_t TicketWriter::pending() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size() + m_inProgress;
}

void TicketWriter::work(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, stop, [this] { return !m_queue.empty(); });
        if (m_queue.empty())
            return; // asked to stop and nothing is left
        std::vector<std::uint8_t> bytes = std::move(m_queue.front());
        m_queue.pop_front();
        // Counted under the same lock as the removal, so pending() sees the ticket throughout.
        ++m_inProgress;
        lock.unlock();
        std::string reason;
        if (const auto ticket = m_folder.store(bytes, &reason))
            m_stored(*ticket);
        else
            m_failed(reason);
        lock.lock();
        --m_inProgress;
    }
}

} // namespace kovra::vprinter
