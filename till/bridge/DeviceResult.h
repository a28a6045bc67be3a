#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace kovra {

// What a device function hands back to the page. "Not handled" and "no
// result" both reach the page as undefined; they are kept apart only so that
// each function reads as its description does.
class DeviceResult {
public:
    struct NotHandled {
        bool operator==(const NotHandled&) const = default;
    };
    struct Nothing {
        bool operator==(const Nothing&) const = default;
    };
    using Strings = std::vector<std::string>; // UTF-8

    static DeviceResult notHandled() { return DeviceResult(NotHandled{}); }
    static DeviceResult nothing() { return DeviceResult(Nothing{}); }
    static DeviceResult boolean(bool value) { return DeviceResult(value); }
    static DeviceResult integer(std::int32_t value) { return DeviceResult(value); }
    static DeviceResult string(std::string utf8) { return DeviceResult(std::move(utf8)); }
    static DeviceResult strings(Strings utf8) { return DeviceResult(std::move(utf8)); }

    bool isUndefined() const {
        return std::holds_alternative<NotHandled>(m_value) || std::holds_alternative<Nothing>(m_value);
    }
    const auto& value() const { return m_value; }
    bool operator==(const DeviceResult& other) const;

private:
    using Value = std::variant<NotHandled, Nothing, bool, std::int32_t, std::string, Strings>;
    explicit DeviceResult(Value value) : m_value(std::move(value)) {}
    Value m_value;
};

inline bool DeviceResult::operator==(const DeviceResult& other) const {
    if (isUndefined() && other.isUndefined())
        return true;
    return m_value == other.m_value;
}

} // namespace kovra
