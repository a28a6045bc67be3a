#include "platform/network/PosixTcpSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kovra {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the socket is ready for `events` or `timeout` has passed; a
// signal does not shorten or lengthen the wait. POLLERR and POLLHUP count as
// ready: the next call on the socket reports them.
bool waitFor(int descriptor, short events, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{descriptor, events, 0};
        const int ready = poll(&watched, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

bool waitWritable(int descriptor, std::chrono::milliseconds timeout) {
    return waitFor(descriptor, POLLOUT, timeout);
}

// Linux reports a refused or unroutable connect at once, where other systems
// let the attempt run into its time limit; either way no printer answered.
bool meansNoAnswer(int error) {
    switch (error) {
    case ECONNREFUSED:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN:
        return true;
    default:
        return false;
    }
}

constexpr std::chrono::microseconds firstAcknowledgementPause{50};
constexpr std::chrono::microseconds longestAcknowledgementPause{4000};

// Bytes of data sent and not yet acknowledged, or 0 when no more will be.
// After our shutdown the queue count includes the FIN, which a Linux peer
// acknowledges only with its next segment or after its delayed-ACK timer
// (up to 40 ms): waiting for it would hold every ticket that long, and the
// ticket is safe once its last byte is acknowledged.
int unacknowledgedBytes(int descriptor) {
    tcp_info info{};
    socklen_t length = sizeof info;
    int queued = 0;
    if (getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        ioctl(descriptor, SIOCOUTQ, &queued) != 0)
        return 0;
    switch (info.tcpi_state) {
    case TCP_FIN_WAIT1: // our FIN is queued or sent, not yet acknowledged
    case TCP_CLOSING:
    case TCP_LAST_ACK:
        return std::max(queued - 1, 0);
    case TCP_ESTABLISHED: // the shutdown did not take: no FIN in the count
    case TCP_CLOSE_WAIT:
        return std::max(queued, 0);
    default: // FIN acknowledged, or the connection is gone: nothing will move
        return 0;
    }
}

// Sleeps `pause`, or less when input arrives (if `wakeOnInput`) or the
// connection fails.
void waitForInput(int descriptor, std::chrono::microseconds pause, bool wakeOnInput) {
    pollfd watched{descriptor, static_cast<short>(wakeOnInput ? POLLIN : 0), 0};
    const timespec timeout{0, static_cast<long>(std::chrono::nanoseconds(pause).count())};
    ppoll(&watched, 1, &timeout, nullptr);
}

TcpConnectResult classify(int error) {
    if (error == 0)
        return TcpConnectResult::Connected;
    return meansNoAnswer(error) ? TcpConnectResult::NoAnswer : TcpConnectResult::SocketError;
}

} // namespace

PosixTcpSocket::~PosixTcpSocket() {
    if (!m_descriptor.valid())
        return;
    // Closing a socket with unread input (status bytes that many printers
    // volunteer) makes the kernel reset the connection and throw away what
    // is still queued for sending: the end of the ticket.
    discardInput();
}

bool PosixTcpSocket::discardInput() {
    char discarded[4096];
    for (int round = 0; round < 64; ++round) {
        const ssize_t got = recv(m_descriptor.get(), discarded, sizeof discarded, MSG_DONTWAIT);
        if (got == 0)
            return true;
        if (got < 0)
            break;
    }
    return false;
}

bool PosixTcpSocket::makeNonBlocking() {
    const int flags = fcntl(m_descriptor.get(), F_GETFL);
    return flags >= 0 && fcntl(m_descriptor.get(), F_SETFL, flags | O_NONBLOCK) == 0;
}

TcpConnectResult PosixTcpSocket::connect(std::uint32_t ipv4, std::uint16_t port,
                                         std::chrono::milliseconds timeout) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(ipv4);
    if (::connect(m_descriptor.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return TcpConnectResult::Connected;
    if (errno != EINPROGRESS && errno != EINTR && errno != EAGAIN)
        return classify(errno);
    if (!waitWritable(m_descriptor.get(), timeout))
        return TcpConnectResult::NoAnswer;
    int pending = 0;
    socklen_t length = sizeof pending;
    if (getsockopt(m_descriptor.get(), SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
        return TcpConnectResult::SocketError;
    return classify(pending);
}

bool PosixTcpSocket::sendAll(std::span<const std::uint8_t> bytes, std::chrono::milliseconds stallLimit) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL: a printer that hung up must give an error, not end the process.
        const ssize_t taken =
            send(m_descriptor.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (taken > 0) {
            sent += static_cast<std::size_t>(taken);
            continue;
        }
        if (taken < 0 && errno == EINTR)
            continue;
        if (taken < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitWritable(m_descriptor.get(), stallLimit))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

std::optional<std::size_t> PosixTcpSocket::receiveSome(std::span<std::uint8_t> buffer,
                                                       std::chrono::milliseconds timeout) {
    if (buffer.empty())
        return 0;
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        // MSG_DONTWAIT: a blocking socket must not wait past the deadline
        // either, should the input have gone between poll and recv.
        const ssize_t got = recv(m_descriptor.get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got > 0)
            return static_cast<std::size_t>(got);
        if (got == 0)
            return std::nullopt;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return std::nullopt;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !waitFor(m_descriptor.get(), POLLIN, left))
            return 0;
    }
}

void PosixTcpSocket::finish(std::chrono::milliseconds stallLimit) {
    shutdown(m_descriptor.get(), SHUT_WR);
    // The kernel tells no event for "acknowledged", so the count is looked
    // at after a pause that starts short, for a printer on a quick network
    // acknowledges within a fraction of a millisecond, and grows for a slow
    // one so that waiting costs little.
    std::chrono::microseconds pause = firstAcknowledgementPause;
    bool peerClosed = false;
    int lastLeft = -1;
    Clock::time_point lastProgress = Clock::now();
    for (;;) {
        peerClosed = discardInput() || peerClosed;
        const int left = unacknowledgedBytes(m_descriptor.get());
        if (left <= 0)
            return;
        if (left != lastLeft) {
            lastLeft = left;
            lastProgress = Clock::now();
            pause = firstAcknowledgementPause;
        } else if (Clock::now() - lastProgress >= stallLimit) {
            return;
        }
        // Input wakes the wait so that it is read away at once; once the
        // printer has closed its side, input is always "ready" and only the
        // pause counts.
        waitForInput(m_descriptor.get(), pause, !peerClosed);
        pause = std::min(pause * 2, longestAcknowledgementPause);
    }
}

bool PosixTcpSocket::awaitAcknowledged(std::chrono::milliseconds stallLimit) {
    std::chrono::microseconds pause = firstAcknowledgementPause;
    int lastLeft = -1;
    Clock::time_point lastProgress = Clock::now();
    for (;;) {
        tcp_info info{};
        socklen_t infoLength = sizeof info;
        int pending = 0;
        socklen_t pendingLength = sizeof pending;
        int queued = 0;
        if (getsockopt(m_descriptor.get(), IPPROTO_TCP, TCP_INFO, &info, &infoLength) != 0 ||
            getsockopt(m_descriptor.get(), SOL_SOCKET, SO_ERROR, &pending, &pendingLength) != 0 ||
            ioctl(m_descriptor.get(), SIOCOUTQ, &queued) != 0)
            return false;
        // A reset leaves the connection closed with the error pending (or
        // already taken by a send): the printer dropped what it had not read.
        if (pending != 0 || (info.tcpi_state != TCP_ESTABLISHED && info.tcpi_state != TCP_CLOSE_WAIT))
            return false;
        if (queued <= 0)
            return true;
        if (queued != lastLeft) {
            lastLeft = queued;
            lastProgress = Clock::now();
            pause = firstAcknowledgementPause;
        } else if (Clock::now() - lastProgress >= stallLimit) {
            return false;
        }
        waitForInput(m_descriptor.get(), pause, false);
        pause = std::min(pause * 2, longestAcknowledgementPause);
    }
}

} // namespace kovra
