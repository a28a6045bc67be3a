#include "platform/cups/CupsConnection.h"

namespace kovra::CupsConnection {

namespace {

// A scheduler that does not accept a local connection in this time is taken
// for one that is not running.
constexpr int connectTimeoutMs = 3000;

} // namespace

Connection connectToScheduler() {
    // The server first: reading it also takes the port from "host:port".
    const std::string server = cupsServer();
    const int port = ippPort();
    return Connection(httpConnect2(server.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                   connectTimeoutMs, nullptr));
}

IppMessage perform(http_t* connection, ipp_t* request) {
    IppMessage response(cupsDoRequest(connection, request, "/"));
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return nullptr;
    return response;
}

void requestAttributes(ipp_t* request, std::initializer_list<const char*> names) {
    std::vector<const char*> list(names);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(list.size()), nullptr, list.data());
}

std::vector<std::string> keywords(ipp_attribute_t* attribute) {
    std::vector<std::string> values;
    for (int i = 0; attribute && i < ippGetCount(attribute); ++i) {
        if (const char* value = ippGetString(attribute, i, nullptr))
            values.emplace_back(value);
    }
    return values;
}

} // namespace kovra::CupsConnection
