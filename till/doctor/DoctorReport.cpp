#include "till/doctor/DoctorReport.h"

#include <algorithm>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace kovra {

const char* DoctorCheck::statusName(Status status) {
    switch (status) {
    case Status::Ok:
        return "OK";
    case Status::Warn:
        return "WARN";
    case Status::Fail:
        break;
    }
    return "FAIL";
}

void DoctorReport::add(std::vector<DoctorCheck> checks) {
    for (DoctorCheck& check : checks)
        add(std::move(check));
}

bool DoctorReport::ok() const {
    return std::none_of(m_checks.begin(), m_checks.end(),
                        [](const DoctorCheck& check) { return check.status == DoctorCheck::Status::Fail; });
}

std::string DoctorReport::table() const {
    std::size_t nameWidth = 5;
    for (const DoctorCheck& check : m_checks)
        nameWidth = std::max(nameWidth, check.name.size());
    const auto row = [&](const std::string& name, const std::string& status, const std::string& detail) {
        constexpr std::size_t statusWidth = 8; // "STATUS" and two spaces
        std::string line = name + std::string(nameWidth - name.size() + 2, ' ') + status;
        line += std::string(statusWidth - std::min(status.size(), statusWidth - 1), ' ') + detail;
        return line + "\n";
    };
    std::string text = row("CHECK", "STATUS", "DETAIL");
    for (const DoctorCheck& check : m_checks)
        text += row(check.name, DoctorCheck::statusName(check.status), check.detail);
    return text;
}

std::string DoctorReport::json() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    const auto string = [&](const std::string& text) {
        writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    };
    writer.StartObject();
    writer.Key("ok");
    writer.Bool(ok());
    writer.Key("checks");
    writer.StartArray();
    for (const DoctorCheck& check : m_checks) {
        writer.StartObject();
        writer.Key("name");
        string(check.name);
        writer.Key("status");
        writer.String(DoctorCheck::statusName(check.status));
        writer.Key("detail");
        string(check.detail);
        if (!check.reasons.empty()) {
            writer.Key("reasons");
            writer.StartArray();
            for (const std::string& reason : check.reasons)
                string(reason);
            writer.EndArray();
        }
        for (const auto& [key, value] : check.numbers) {
            string(key);
            writer.Int64(value);
        }
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

} // namespace kovra
