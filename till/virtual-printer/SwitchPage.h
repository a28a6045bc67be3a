#pragma once

#include <string_view>

namespace kovra::vprinter {

// GET /switch: a page of the printer's own with one switch, "paper out",
// that shows the printer's paper and changes it through POST /state. A page
// of this printer's view has a loopback origin, so its changes pass the
// Origin rule; another page (the till's demo page, a file: page whose
// origin is "null") shows the switch in a frame instead of sending the
// change itself.
namespace SwitchPage {

std::string_view html();
// Its Content-Security-Policy: nothing but its own inline script and style,
// and requests to this view only. The page itself refuses to work when a
// page of another machine frames it.
std::string_view contentSecurityPolicy();

} // namespace SwitchPage

} // namespace kovra::vprinter
