#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kovra {

// The task objects whose printer could not be reached, oldest first, each as
// compact JSON in the printer's code page: the exact bytes that were parsed,
// so that running one again reads the same text without converting it twice.
// The page thread appends and the retry worker takes, hence its own lock.
class PrintTaskRetryQueue {
public:
    void append(std::string compactJson);
    std::optional<std::string> takeFront();
    std::size_t size() const;
    std::vector<std::string> tasks() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::string> m_tasks;
};

} // namespace kovra
