#pragma once

#include "platform/system/UniqueFd.h"
#include "till/virtual-printer/StatusReplies.h"
#include "till/virtual-printer/TicketWriter.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace kovra::vprinter {

struct ServerLimits {
    // A connection that sends nothing for this long is ended; what it sent
    // is kept as its ticket.
    std::chrono::milliseconds idleTimeout{10000};
    // A connection is ended this long after it opened, however it sends: a
    // client that trickles a byte now and then cannot keep its slot.
    std::chrono::milliseconds connectionTime{60000};
    // Bytes kept of one connection; the connection is ended at the limit.
    std::size_t maxTicketBytes = 4 * 1024 * 1024;
    // Connections open or waiting to be stored at once; further clients
    // wait in the listen queue. Together with maxTicketBytes it bounds memory.
    std::size_t maxConnections = 64;
};

// A network receipt printer on one TCP address: every connection is one
// ticket, ended when the client closes (or resets) it, stays idle too long,
// stays connected too long or sends too much. Status requests are answered as a ready printer does.
//
//   VirtualPrinterServer server(writer, limits);
//   if (!server.listen(address, error)) ...
//   std::jthread loop([&] { server.run(); });
//   ...
//   server.stop(); // from any thread or a signal handler
class VirtualPrinterServer {
public:
    VirtualPrinterServer(TicketWriter& writer, ServerLimits limits);
    ~VirtualPrinterServer();
    VirtualPrinterServer(const VirtualPrinterServer&) = delete;
    VirtualPrinterServer& operator=(const VirtualPrinterServer&) = delete;

    bool listen(const sockaddr_in& address, std::string& error);
    int port() const;

    // Serves until stop(); then ends every open connection, handing its
    // bytes to the writer as a ticket.
    void run();
    // Safe from any thread and from a signal handler.
    void stop();

private:
    struct Connection {
        UniqueFd socket;
        std::vector<std::uint8_t> bytes;
        StatusReplies replies;
        std::chrono::steady_clock::time_point opened;
        std::chrono::steady_clock::time_point lastHeard;
    };

    void acceptClients();
    void takeWaitingClients();
    bool acceptOne();
    // False when the connection has ended.
    bool receive(Connection& connection);
    void finish(int fd);
    void endExpiredConnections();
    void updateAccepting();
    std::size_t load() const;

    TicketWriter& m_writer;
    ServerLimits m_limits;
    UniqueFd m_listener;
    UniqueFd m_epoll;
    UniqueFd m_stopEvent;
    bool m_accepting = true;
    std::map<int, Connection> m_connections;
};

} // namespace kovra::vprinter
