#pragma once

#include "till/virtual-printer/PrinterControl.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::vprinter {

struct HttpAnswer {
    std::string status;
    std::string type;
    std::string body;
    // Further header lines, each ending in CRLF.
    std::string headers = {};
};

// The requests that show and change the printer's state: GET /state, POST
// /state?paper=...&cover=...&online=..., POST /power-cycle and GET /switch
// (a page with a paper switch, see SwitchPage). A change is
// refused when it carries an Origin that is not a loopback one: a web page
// may send a POST to any address, but it must not switch the printer.
// Empty when the target is none of these.
std::optional<HttpAnswer> answerControlRequest(std::string_view method, std::string_view target,
                                               const std::vector<std::string_view>& origins,
                                               PrinterControl& control);

} // namespace kovra::vprinter
