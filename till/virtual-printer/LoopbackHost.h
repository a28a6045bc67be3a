#pragma once

#include <string_view>

namespace kovra::vprinter {

// True when an HTTP Host value ("127.0.0.1:9180", "localhost", "[::1]:80")
// names this machine by a loopback address or "localhost". A web page that
// reaches a loopback server through a name of its own (DNS rebinding) sends
// its own name here, so answering only these keeps other sites out.
bool namesLoopback(std::string_view host);

// True when an HTTP Origin value ("http://localhost:9180") is a page served
// from this machine by a loopback address or "localhost". "null" (a sandboxed
// page or a file) is not: any site can make one.
bool isLoopbackOrigin(std::string_view origin);

} // namespace kovra::vprinter
