#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kovra {

// What one look at the till found: a row of the doctor's table, an element
// of its JSON "checks" array.
struct DoctorCheck {
    enum class Status { Ok, Warn, Fail };

    explicit DoctorCheck(std::string name, Status status = Status::Ok, std::string detail = {})
        : name(std::move(name)), status(status), detail(std::move(detail)) {}

    std::string name;
    Status status = Status::Ok;
    std::string detail;
    // Facts a monitoring system reads without parsing the detail text.
    std::vector<std::string> reasons;
    std::vector<std::pair<std::string, std::int64_t>> numbers;

    static const char* statusName(Status status);
};

// Every check of one run, in the order they were made. A warning is worth a
// look; only a failure means the till cannot do its work.
class DoctorReport {
public:
    void add(DoctorCheck check) { m_checks.push_back(std::move(check)); }
    void add(std::vector<DoctorCheck> checks);
    bool ok() const;
    const std::vector<DoctorCheck>& checks() const { return m_checks; }

    // One line a check: name, status and detail in aligned columns.
    std::string table() const;
    // {"ok": bool, "checks": [{"name", "status", "detail", "reasons"?, numbers...}]}
    std::string json() const;

private:
    std::vector<DoctorCheck> m_checks;
};

} // namespace kovra
