#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovra {

// The ends of the till's page process, one line each in a small file of the
// working folder, so that the doctor can tell of one after the fact: the UI
// process's standard error is gone by then. Bounded: past maxBytes the file
// starts again, the previous one kept as PATH.1.
//
//   MILLISECONDS-SINCE-EPOCH<TAB>REASON<TAB>URL
class PageProcessEndLog {
public:
    static constexpr char fileName[] = "page-process-ends.log";
    static constexpr std::size_t maxBytes = 64 * 1024;

    struct End {
        std::int64_t whenMs = 0;
        std::string reason;
        std::string url;
    };

    explicit PageProcessEndLog(std::string path = fileName) : m_path(std::move(path)) {}

    // Appends one line; a file that cannot be written loses it silently
    // (the till goes on loading its page again regardless).
    void append(std::string_view reason, std::string_view url, std::int64_t whenMs) const;
    // Appends one line stamped now; a null text is recorded empty.
    void appendNow(const char* reason, const char* url) const;
    // The newest line, or nothing when none was recorded.
    std::optional<End> newest() const;

private:
    std::string m_path;
};

} // namespace kovra
