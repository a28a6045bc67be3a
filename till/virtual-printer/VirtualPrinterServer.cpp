#include "till/virtual-printer/VirtualPrinterServer.h"

#include "till/virtual-printer/ListenAddress.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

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

} // namespace

VirtualPrinterServer::VirtualPrinterServer(TicketWriter& writer, ServerLimits limits)
    : m_writer(writer), m_limits(limits), m_epoll(epoll_create1(EPOLL_CLOEXEC)),
      m_stopEvent(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    watch(m_epoll.get(), m_stopEvent.get(), EPOLLIN);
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
    return m_connections.size() + m_writer.pending();
}

void VirtualPrinterServer::run() {
    epoll_event events[64];
    bool stopping = false;
    while (!stopping) {
        const int count = epoll_wait(m_epoll.get(), events, 64, tickMilliseconds);
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == m_stopEvent.get())
                stopping = true;
            else if (fd == m_listener.get())
                acceptClients();
            else if (auto found = m_connections.find(fd);
                     found != m_connections.end() && !receive(found->second))
                finish(fd);
        }
        endExpiredConnections();
        updateAccepting();
    }
    // Whatever arrived so far is kept: a ticket in progress is not lost, nor
    // one that the system took for us but that we had not accepted yet.
    takeWaitingClients();
    while (!m_connections.empty()) {
        const int fd = m_connections.begin()->first;
        receive(m_connections.begin()->second);
        finish(fd);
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
    Connection connection;
    connection.socket = UniqueFd(fd);
    connection.opened = Clock::now();
    connection.lastHeard = connection.opened;
    m_connections.emplace(fd, std::move(connection));
    watch(m_epoll.get(), fd, EPOLLIN | EPOLLRDHUP);
    return true;
}

bool VirtualPrinterServer::receive(Connection& connection) {
    std::uint8_t chunk[readChunk];
    while (true) {
        const std::size_t room = m_limits.maxTicketBytes - connection.bytes.size();
        if (room == 0)
            return false;
        const ssize_t got = ::recv(connection.socket.get(), chunk, std::min(room, sizeof chunk), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (got <= 0)
            return false; // end of stream, or a reset: keep what came
        const std::span<const std::uint8_t> received(chunk, static_cast<std::size_t>(got));
        connection.bytes.insert(connection.bytes.end(), received.begin(), received.end());
        connection.lastHeard = Clock::now();
        reply(connection.socket.get(), connection.replies.feed(received));
    }
}

void VirtualPrinterServer::finish(int fd) {
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, fd, nullptr);
    std::vector<std::uint8_t> bytes = std::move(found->second.bytes);
    m_connections.erase(found); // closes the socket
    // A connection that brought nothing (a discovery probe) is no ticket.
    if (!bytes.empty())
        m_writer.submit(std::move(bytes));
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
