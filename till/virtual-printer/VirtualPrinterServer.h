#pragma once

#include "platform/system/UniqueFd.h"
#include "till/virtual-printer/PrinterControl.h"
#include "till/virtual-printer/TicketInProgress.h"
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

// Network faults the printer plays on purpose, so that a client's handling
// of them can be seen without a broken printer.
struct NetworkFaults {
    // Reset a connection (RST, not FIN) once it has sent this many bytes;
    // 0: never.
    std::size_t resetAfterBytes = 0;
    // How many connections get that reset; later ones are served whole.
    std::size_t resetTimes = 1;
    // One connection at a time, as a printer with one print session: a
    // second one is taken and reset at once.
    bool singleSession = false;
};

// A network receipt printer on one TCP address: every connection is one
// ticket, ended when the client closes (or resets) it, stays idle too long,
// stays connected too long or sends too much. Status requests are answered
// as a printer in the control's state does. While it cannot print, what
// arrives is held; a connection that ends with bytes held stays in the
// printer until they print (its ticket is stored then) or a power cycle
// drops them (what had printed is stored).
//
//   VirtualPrinterServer server(writer, limits, control, faults);
//   if (!server.listen(address, error)) ...
//   std::jthread loop([&] { server.run(); });
//   ...
//   server.stop(); // from any thread or a signal handler
class VirtualPrinterServer {
public:
    VirtualPrinterServer(TicketWriter& writer, ServerLimits limits, PrinterControl& control,
                         NetworkFaults faults = {});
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
        TicketInProgress ticket;
        std::chrono::steady_clock::time_point opened;
        std::chrono::steady_clock::time_point lastHeard;
    };
    enum class Received { more, ended, reset };

    void acceptClients();
    void takeWaitingClients();
    bool acceptOne();
    Received receive(Connection& connection);
    std::size_t roomFor(const Connection& connection) const;
    void finish(int fd, Received how = Received::ended);
    void keep(TicketInProgress ticket);
    void endExpiredConnections();
    void updateAccepting();
    std::size_t load() const;
    // Acts on a change of the control's state or a power cycle asked for.
    void takeControl();
    // Takes the control's state; never ends a connection, so it may run
    // while one is being read.
    void followState();
    void powerCycle();

    TicketWriter& m_writer;
    ServerLimits m_limits;
    PrinterControl& m_control;
    NetworkFaults m_faults;
    std::size_t m_resetsLeft;
    PrinterState m_state;
    UniqueFd m_listener;
    UniqueFd m_epoll;
    UniqueFd m_stopEvent;
    bool m_accepting = true;
    std::map<int, Connection> m_connections;
    // Ended connections whose last bytes are held until the printer can
    // print; they count toward maxConnections like open ones.
    std::vector<TicketInProgress> m_heldTickets;
};

} // namespace kovra::vprinter
