#pragma once

#include <string_view>

namespace kovra {

// One line on standard error, prefixed with the component that speaks
// ("spooler: ...", "net: ..."). Line breaks inside the text are written as \n
// so that every diagnostic stays one line.
void diagnostic(std::string_view component, std::string_view text);

} // namespace kovra
