/*
 * Stores the arguments unchanged and splits them again at each query. Names must match exactly,
 * including case. A single lookup takes the first match, while switchValues collects every match
 * in command-line order.
 */
#include "browser/ProcessCommandLine.h"

namespace kovra {

namespace {

// The switch name and value of one argument, or nothing for a plain argument.
std::optional<std::pair<std::string_view, std::string_view>> splitSwitch(std::string_view argument) {
    // A bare "--" has no name and counts as a plain argument. It does not end the switches: later
    // ones are still found.
    if (!argument.starts_with("--") || argument.size() == 2)
        return std::nullopt;
    argument.remove_prefix(2);
    const auto equals = argument.find('=');
    // "--help" and "--help=" both give an empty value; only the optional tells a present switch
    // from an absent one.
    if (equals == std::string_view::npos)
        return std::make_pair(argument, std::string_view());
    // Only the first equals sign divides: "--a=b=c" has the name "a" and the value "b=c".
    return std::make_pair(argument.substr(0, equals), argument.substr(equals + 1));
}

} // namespace

ProcessCommandLine::ProcessCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        m_arguments.emplace_back(argv[i]);
}

ProcessCommandLine::ProcessCommandLine(std::vector<std::string> arguments)
    : m_arguments(std::move(arguments)) {}

bool ProcessCommandLine::hasSwitch(std::string_view name) const {
    return switchValue(name).has_value();
}

std::optional<std::string> ProcessCommandLine::switchValue(std::string_view name) const {
    for (const std::string& argument : m_arguments) {
        const auto parts = splitSwitch(argument);
        if (parts && parts->first == name)
            return std::string(parts->second);
    }
    return std::nullopt;
}

std::vector<std::string> ProcessCommandLine::switchValues(std::string_view name) const {
    std::vector<std::string> values;
    for (const std::string& argument : m_arguments) {
        const auto parts = splitSwitch(argument);
        if (parts && parts->first == name)
            values.emplace_back(parts->second);
    }
    return values;
}

} // namespace kovra
