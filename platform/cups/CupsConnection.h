#pragma once

#include <cups/cups.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace kovra {

// A connection to the CUPS scheduler that libcups is set up for (CUPS_SERVER,
// client.conf), and the few IPP helpers its questions share.
namespace CupsConnection {

struct HttpClose {
    void operator()(http_t* connection) const { httpClose(connection); }
};
struct IppDelete {
    void operator()(ipp_t* message) const { ippDelete(message); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;
using IppMessage = std::unique_ptr<ipp_t, IppDelete>;

// Null when the scheduler does not accept the connection within a few seconds.
Connection connectToScheduler();
// Sends the request (consumed) and answers the response when the operation succeeded.
IppMessage perform(http_t* connection, ipp_t* request);
void requestAttributes(ipp_t* request, std::initializer_list<const char*> names);
std::vector<std::string> keywords(ipp_attribute_t* attribute);

} // namespace CupsConnection

} // namespace kovra
