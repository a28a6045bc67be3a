#pragma once

#include <string>
#include <string_view>

namespace kovra {

// The network side of print task documents: one connection per printer
// address, opened on demand and shared by every task of one document.
class TaskLinkOutput {
public:
    enum Status { Ready = 0, NoAnswer = 5, Sent = 0, SendFailed = 8 };

    virtual ~TaskLinkOutput() = default;
    // Ready, or NoAnswer when the printer did not accept the connection.
    virtual int openTaskLink(const std::u16string& address) = 0;
    // One send of all the bytes on the address's link: Sent, or SendFailed.
    // Without a ready link nothing is sent and the answer is Sent.
    virtual int sendOnTaskLink(const std::u16string& address, std::string_view bytes) = 0;
    // Closes and forgets every link the document connected.
    virtual void closeTaskLinks() = 0;
};

} // namespace kovra
