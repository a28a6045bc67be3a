#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// The switches a program was started with, read the way the browser engine's
// own command line reads them: "--name" or "--name=value", anything else is an
// argument that no switch owns.
class ProcessCommandLine {
public:
    ProcessCommandLine() = default;
    ProcessCommandLine(int argc, char** argv);
    explicit ProcessCommandLine(std::vector<std::string> arguments);

    bool hasSwitch(std::string_view name) const;
    std::optional<std::string> switchValue(std::string_view name) const;
    // Every value of a switch that may be given more than once.
    std::vector<std::string> switchValues(std::string_view name) const;
    const std::vector<std::string>& arguments() const { return m_arguments; }

private:
    std::vector<std::string> m_arguments; // without the program name
};

} // namespace kovra
