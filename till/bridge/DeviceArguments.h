#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kovra {

// One JavaScript argument as the page passed it, taken apart once when the
// call arrives so that the device functions never touch JavaScriptCore.
struct JsArgument {
    struct Other {};                                      // undefined, null, objects, functions
    std::variant<Other, bool, double, std::string> value; // strings are UTF-8
};

// The arguments of one call, read by position. Each accessor reads any value
// the way the page's calling convention says: a value of another type, or a
// position past the end, reads as "", 0 or false; a number that is not a whole
// 32-bit integer (2.5, 1e10) reads as 0.
class DeviceArguments {
public:
    DeviceArguments() = default;
    explicit DeviceArguments(std::vector<JsArgument> values) : m_values(std::move(values)) {}

    std::size_t count() const { return m_values.size(); }
    std::string utf8(std::size_t index) const;
    // The same text without a copy, valid as long as these arguments.
    std::string_view utf8View(std::size_t index) const;
    std::int32_t integer(std::size_t index) const;
    bool boolean(std::size_t index) const;

private:
    std::vector<JsArgument> m_values;
};

} // namespace kovra
