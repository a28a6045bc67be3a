#pragma once

#include <string>
#include <vector>

namespace kovra::vprinter {

// The names in an open folder (without "." and ".."), read through a
// descriptor of its own so that the caller's stays untouched. Empty when the
// folder cannot be read.
std::vector<std::string> namesIn(int directory);

} // namespace kovra::vprinter
