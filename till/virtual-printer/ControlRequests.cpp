/*
 * Answers the HTTP requests that show or change the virtual printer's state, and gives no value
 * for paths it does not know. Reading the state needs no origin check; changing it or restarting
 * the printer takes a POST whose origins are all loopback.
 */
#include "till/virtual-printer/ControlRequests.h"

#include "till/virtual-printer/LoopbackHost.h"
#include "till/virtual-printer/SwitchPage.h"

#include <algorithm>
#include <chrono>

namespace kovra::vprinter {

namespace {

constexpr auto powerCyclePatience = std::chrono::seconds(5);

HttpAnswer plain(std::string status, std::string body) {
    return {std::move(status), "text/plain", std::move(body)};
}

HttpAnswer stateAnswer(const PrinterState& state) {
    return {"200 OK", "application/json", stateJson(state) + "\n"};
}

HttpAnswer switchPage() {
    // The last field is a complete header line, so it brings its own CRLF.
    return {"200 OK", "text/html; charset=utf-8", std::string(SwitchPage::html()),
            "Content-Security-Policy: " + std::string(SwitchPage::contentSecurityPolicy()) + "\r\n"};
}

bool fromThisMachine(const std::vector<std::string_view>& origins) {
    // An empty list passes, as all_of is true for it; a single origin from elsewhere refuses the
    // request.
    return std::all_of(origins.begin(), origins.end(), isLoopbackOrigin);
}

} // namespace

std::optional<HttpAnswer> answerControlRequest(std::string_view method, std::string_view target,
                                               const std::vector<std::string_view>& origins,
                                               PrinterControl& control) {
    // Without "?" or "#" the search gives npos and the whole target is the path.
    const std::string_view path = target.substr(0, target.find_first_of("?#"));
    if (path == "/switch")
        return method == "POST" ? plain("405 Method Not Allowed", "GET only\n") : switchPage();
    if (path != "/state" && path != "/power-cycle")
        return std::nullopt;
    if (path == "/state" && (method == "GET" || method == "HEAD"))
        return stateAnswer(control.state());
    if (method != "POST")
        return plain("405 Method Not Allowed", path == "/state" ? "GET or POST\n" : "POST only\n");
    if (!fromThisMachine(origins))
        return plain("403 Forbidden", "only pages of this machine may change the printer\n");
    if (path == "/power-cycle") {
        if (!control.powerCycle(powerCyclePatience))
            return plain("503 Service Unavailable", "the printer did not restart\n");
        return stateAnswer(control.state());
    }
    // For "/state?paper=out#x" this leaves "?paper=out#x"; dropping the question mark and then the
    // fragment hands "paper=out" to the printer.
    std::string_view query = target.substr(path.size());
    if (query.starts_with("?"))
        query.remove_prefix(1);
    query = query.substr(0, query.find('#'));
    const auto changed = control.change(query);
    if (!changed)
        return plain("400 Bad Request", "paper=ok|near-end|out, cover=open|closed, online=0|1\n");
    return stateAnswer(*changed);
}

} // namespace kovra::vprinter
