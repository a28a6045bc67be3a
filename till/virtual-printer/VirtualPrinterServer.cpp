#include "till/virtual-printer/VirtualPrinterServer.h"

#include "till/virtual-printer/ListenAddress.h"
#include "till/virtual-printer/PrinterStatusBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace kovra::vprinter {

namespace {

using Clock = std::chrono::steady_clock;
// How often expired connections are looked for; also bounds how late a
// connection's end may come.
constexpr int tickMilliseconds = 100;
constexpr std::size_t readChunk = 64 * 1024;

void watch(int epoll, int fd, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
}

void reply(int socket, const std::string& answer) {
    // A client that does not read its answers must not hold up the printer:
    // what does not fit now is dropped.
    if (!answer.empty())
        (void)::send(socket, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Closing with a zero linger time sends RST instead of FIN: the client sees
// its connection reset, as when a printer's interface gives up on it.
void resetOnClose(int socket) {
    const linger immediately{1, 0};
    (void)setsockopt(socket, SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
}

} // namespace

VirtualPrinterServer::VirtualPrinterServer(TicketWriter& writer, ServerLimits limits, PrinterControl& control,
                                           NetworkFaults faults)
    : m_writer(writer), m_limits(limits), m_control(control), m_faults(faults),
      m_resetsLeft(faults.resetAfterBytes > 0 ? faults.resetTimes : 0), m_state(control.state()),
      m_epoll(epoll_create1(EPOLL_CLOEXEC)), m_stopEvent(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    watch(m_epoll.get(), m_stopEvent.get(), EPOLLIN);
    watch(m_epoll.get(), m_control.wakeDescriptor(), EPOLLIN);
}

VirtualPrinterServer::~VirtualPrinterServer() = default;

bool VirtualPrinterServer::listen(const sockaddr_in& address, std::string& error) {
    m_listener = UniqueFd(listenOn(address, error));
    if (!m_listener.valid())
        return false;
    watch(m_epoll.get(), m_listener.get(), EPOLLIN);
    return true;
}

int VirtualPrinterServer::port() const {
    return boundPort(m_listener.get());
}

void VirtualPrinterServer::stop() {
    const std::uint64_t one = 1;
    (void)::write(m_stopEvent.get(), &one, sizeof one);
}

std::size_t VirtualPrinterServer::load() const {
    return m_connections.size() + m_heldTickets.size() + m_writer.pending();
}

void VirtualPrinterServer::run() {
    epoll_event events[64];
    bool stopping = false;
    while (!stopping) {
        const int count = epoll_wait(m_epoll.get(), events, 64, tickMilliseconds);
        // Before any byte is read: a change asked for before the client sent
        // them is in force for them.
        takeControl();
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == m_stopEvent.get())
                stopping = true;
            else if (fd == m_listener.get())
                acceptClients();
            else if (auto found = m_connections.find(fd); found != m_connections.end()) {
                if (const Received how = receive(found->second); how != Received::more)
                    finish(fd, how);
            }
        }
        endExpiredConnections();
        updateAccepting();
    }
    // Whatever arrived so far is kept: a ticket in progress is not lost, nor
    // one that the system took for us but that we had not accepted yet.
    // Bytes held for want of paper are lost, as when a printer is switched off.
    takeWaitingClients();
    while (!m_connections.empty()) {
        const int fd = m_connections.begin()->first;
        receive(m_connections.begin()->second);
        finish(fd);
    }
    for (TicketInProgress& ticket : std::exchange(m_heldTickets, {})) {
        ticket.dropHeld();
        keep(std::move(ticket));
    }
}

void VirtualPrinterServer::acceptClients() {
    while (m_accepting && load() < m_limits.maxConnections && acceptOne()) {
    }
}

void VirtualPrinterServer::takeWaitingClients() {
    // Bounded by the listen queue, which the system keeps short.
    while (m_listener.valid() && acceptOne()) {
    }
}

bool VirtualPrinterServer::acceptOne() {
    const int fd = accept4(m_listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return false; // EAGAIN, or a client that gave up before we took it
    if (m_faults.singleSession && !m_connections.empty()) {
        resetOnClose(fd);
        ::close(fd);
        return true;
    }
    Connection connection;
    connection.socket = UniqueFd(fd);
    connection.opened = Clock::now();
    connection.lastHeard = connection.opened;
    m_connections.emplace(fd, std::move(connection));
    watch(m_epoll.get(), fd, EPOLLIN | EPOLLRDHUP);
    return true;
}

std::size_t VirtualPrinterServer::roomFor(const Connection& connection) const {
    const std::size_t received = connection.ticket.size();
    std::size_t room = m_limits.maxTicketBytes - received;
    if (m_resetsLeft > 0)
        room = std::min(room, m_faults.resetAfterBytes - std::min(received, m_faults.resetAfterBytes));
    return room;
}

VirtualPrinterServer::Received VirtualPrinterServer::receive(Connection& connection) {
    std::uint8_t chunk[readChunk];
    while (true) {
        // Bytes sent after a change was answered may arrive in this very
        // read, with an event the loop took before the change.
        followState();
        const std::size_t room = roomFor(connection);
        if (room == 0 && m_resetsLeft > 0 && connection.ticket.size() == m_faults.resetAfterBytes) {
            --m_resetsLeft;
            return Received::reset;
        }
        if (room == 0)
            return Received::ended;
        const ssize_t got = ::recv(connection.socket.get(), chunk, std::min(room, sizeof chunk), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Received::more;
        if (got <= 0)
            return Received::ended; // end of stream, or a reset: keep what came
        const std::span<const std::uint8_t> received(chunk, static_cast<std::size_t>(got));
        connection.lastHeard = Clock::now();
        reply(connection.socket.get(), connection.ticket.receive(received, m_state));
    }
}

void VirtualPrinterServer::finish(int fd, Received how) {
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, fd, nullptr);
    if (how == Received::reset)
        resetOnClose(fd);
    TicketInProgress ticket = std::move(found->second.ticket);
    m_connections.erase(found); // closes the socket
    // Held bytes are in the printer's buffer: they print when it can, though
    // the client has gone.
    if (ticket.holding())
        m_heldTickets.push_back(std::move(ticket));
    else
        keep(std::move(ticket));
}

void VirtualPrinterServer::keep(TicketInProgress ticket) {
    // A connection that brought nothing (a discovery probe) or only asked how
    // the printer is (a status poll) is no ticket: nothing came out on paper.
    if (!ticket.printed().empty() && !ticket.onlyStatusRequests())
        m_writer.submit(ticket.takePrinted());
}

void VirtualPrinterServer::takeControl() {
    m_control.clearWake();
    if (m_control.powerCycleAsked())
        powerCycle();
    followState();
}

void VirtualPrinterServer::followState() {
    const PrinterState state = m_control.state();
    if (state == m_state)
        return;
    m_state = state;
    // The status goes out as the state changes, before the held bytes print.
    for (auto& [fd, connection] : m_connections) {
        if (connection.ticket.sendsAutomaticStatus())
            reply(fd, automaticStatus(m_state));
        if (m_state.canPrint())
            reply(fd, connection.ticket.release());
    }
    if (!m_state.canPrint())
        return;
    for (TicketInProgress& ticket : std::exchange(m_heldTickets, {})) {
        (void)ticket.release(); // its client has gone: no one to answer
        keep(std::move(ticket));
    }
}

void VirtualPrinterServer::powerCycle() {
    const auto ask = m_control.powerCycleAsked();
    while (!m_connections.empty()) {
        auto& [fd, connection] = *m_connections.begin();
        connection.ticket.dropHeld();
        finish(fd, Received::reset);
    }
    for (TicketInProgress& ticket : std::exchange(m_heldTickets, {})) {
        ticket.dropHeld();
        keep(std::move(ticket));
    }
    if (ask)
        m_control.powerCycled(*ask);
    // The state is the initial one again; nobody is left to be told.
    m_state = m_control.state();
}

void VirtualPrinterServer::endExpiredConnections() {
    const auto now = Clock::now();
    std::vector<int> expired;
    for (const auto& [fd, connection] : m_connections) {
        if (now - connection.lastHeard >= m_limits.idleTimeout ||
            now - connection.opened >= m_limits.connectionTime)
            expired.push_back(fd);
    }
    for (const int fd : expired)
        finish(fd);
}

void VirtualPrinterServer::updateAccepting() {
    // Level-triggered: a listener with clients waiting would wake the loop
    // all the time while we may not take them.
    const bool accepting = load() < m_limits.maxConnections;
    if (accepting == m_accepting || !m_listener.valid())
        return;
    m_accepting = accepting;
    epoll_event event{};
    event.events = accepting ? std::uint32_t{EPOLLIN} : std::uint32_t{0};
    event.data.fd = m_listener.get();
    epoll_ctl(m_epoll.get(), EPOLL_CTL_MOD, m_listener.get(), &event);
    if (accepting)
        acceptClients();
}

} // namespace kovra::vprinter
