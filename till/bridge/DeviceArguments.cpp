/*
 * Reads one call's arguments by position: each accessor checks the index, then the type actually
 * held, and falls back to an empty or zero value.
 */
#include "till/bridge/DeviceArguments.h"

#include <cmath>
#include <limits>

namespace kovra {

std::string DeviceArguments::utf8(std::size_t index) const {
    return std::string(utf8View(index));
}

std::string_view DeviceArguments::utf8View(std::size_t index) const {
    if (index >= m_values.size())
        return {};
    if (const auto* text = std::get_if<std::string>(&m_values[index].value))
        return *text;
    return {};
}

std::int32_t DeviceArguments::integer(std::size_t index) const {
    if (index >= m_values.size())
        return 0;
    const auto* number = std::get_if<double>(&m_values[index].value);
    // Infinity equals its own truncation, so it needs the separate finite test.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number)
        return 0;
    // Compared while still a double, since converting an out-of-range value is undefined;
    // 2147483648 gives 0.
    if (*number < std::numeric_limits<std::int32_t>::min() ||
        *number > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(*number);
}

bool DeviceArguments::boolean(std::size_t index) const {
    if (index >= m_values.size())
        return false;
    const auto* flag = std::get_if<bool>(&m_values[index].value);
    return flag && *flag;
}

} // namespace kovra
