/*
 * Holds strings in arrival order under one mutex; takeFront removes them, the other readers leave
 * the queue as it is.
 */
#include "till/print-tasks/PrintTaskRetryQueue.h"

namespace kovra {

void PrintTaskRetryQueue::append(std::string compactJson) {
    const std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(compactJson));
}

std::optional<std::string> PrintTaskRetryQueue::takeFront() {
    const std::lock_guard lock(m_mutex);
    if (m_tasks.empty())
        return std::nullopt;
    std::string task = std::move(m_tasks.front());
    m_tasks.pop_front();
    return task;
}

std::size_t PrintTaskRetryQueue::size() const {
    const std::lock_guard lock(m_mutex);
    return m_tasks.size();
}

std::vector<std::string> PrintTaskRetryQueue::tasks() const {
    const std::lock_guard lock(m_mutex);
    // A copy, so the caller can go through it after the lock is released.
    return {m_tasks.begin(), m_tasks.end()};
}

} // namespace kovra
