#include "platform/system/Diagnostics.h"

#include <cstdio>
#include <string>

namespace kovra {

void diagnostic(std::string_view component, std::string_view text) {
    std::string line;
    line.reserve(component.size() + text.size() + 3);
    line.append(component).append(": ");
    for (char c : text) {
        if (c == '\n')
            line.append("\\n");
        else if (c != '\r')
            line.push_back(c);
    }
    line.push_back('\n');
    // One write per line so that lines of several processes do not interleave.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace kovra
