#pragma once

#include "platform/system/UniqueFd.h"
#include "till/virtual-printer/PrinterControl.h"
#include "till/virtual-printer/TicketFolder.h"

#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::vprinter {

// A small read-only web view of the ticket folder, so that a page can show
// the last ticket: GET /last.png, /last.txt and /NNNN.png|.txt|.bin. Only
// names of that form are served, looked up in the folder by the number; no
// part of the request ever becomes a path, and only regular files are
// read. Listens on loopback only, answers only requests that name it by a
// loopback Host, and serves several requests at once, each bounded in size
// and time, so that slow clients cannot shut out the page. Given the
// printer's control it also shows and changes the printer's state (see
// answerControlRequest).
class PreviewHttpView {
public:
    explicit PreviewHttpView(const TicketFolder& folder, PrinterControl* control = nullptr);

    // Refuses an address outside 127.0.0.0/8.
    bool listen(const sockaddr_in& address, std::string& error);
    int port() const;
    // Serves on several threads until stop().
    void run();
    // Safe from any thread and from a signal handler.
    void stop();

    // The file name that a request target names ("/last.png?t=5" may give
    // "0007.png"), empty when it names none.
    static std::optional<std::string> fileFor(std::string_view target, const TicketFolder& folder);

private:
    void serveClients();
    void serve(int client);

    const TicketFolder& m_folder;
    PrinterControl* m_control;
    UniqueFd m_listener;
    UniqueFd m_stopEvent;
};

} // namespace kovra::vprinter
