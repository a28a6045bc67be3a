#include "platform/PosixTcpSocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kovra {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the socket is writable or `timeout` has passed; a signal does
// not shorten or lengthen the wait.
bool waitWritable(int descriptor, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{descriptor, POLLOUT, 0};
        const int ready = poll(&watched, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (ready > 0)
            return true; // POLLERR and POLLHUP count too: the caller reads the error
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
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

TcpConnectResult classify(int error) {
    if (error == 0)
        return TcpConnectResult::Connected;
    return meansNoAnswer(error) ? TcpConnectResult::NoAnswer : TcpConnectResult::SocketError;
}

} // namespace

PosixTcpSocket::~PosixTcpSocket() {
    if (m_descriptor < 0)
        return;
    // Closing a socket with unread input (status bytes that many printers
    // volunteer) makes the kernel reset the connection and throw away what
    // is still queued for sending: the end of the ticket.
    discardInput();
    close(m_descriptor);
}

void PosixTcpSocket::discardInput() {
    char discarded[4096];
    for (int round = 0; round < 64; ++round) {
        if (recv(m_descriptor, discarded, sizeof discarded, MSG_DONTWAIT) <= 0)
            break;
    }
}

bool PosixTcpSocket::makeNonBlocking() {
    const int flags = fcntl(m_descriptor, F_GETFL);
    return flags >= 0 && fcntl(m_descriptor, F_SETFL, flags | O_NONBLOCK) == 0;
}

TcpConnectResult PosixTcpSocket::connect(std::uint32_t ipv4, std::uint16_t port,
                                         std::chrono::milliseconds timeout) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(ipv4);
    if (::connect(m_descriptor, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return TcpConnectResult::Connected;
    if (errno != EINPROGRESS && errno != EINTR && errno != EAGAIN)
        return classify(errno);
    if (!waitWritable(m_descriptor, timeout))
        return TcpConnectResult::NoAnswer;
    int pending = 0;
    socklen_t length = sizeof pending;
    if (getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
        return TcpConnectResult::SocketError;
    return classify(pending);
}

bool PosixTcpSocket::sendAll(std::span<const std::uint8_t> bytes, std::chrono::milliseconds stallLimit) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL: a printer that hung up must give an error, not end the process.
        const ssize_t taken = send(m_descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (taken > 0) {
            sent += static_cast<std::size_t>(taken);
            continue;
        }
        if (taken < 0 && errno == EINTR)
            continue;
        if (taken < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitWritable(m_descriptor, stallLimit))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

void PosixTcpSocket::finish(std::chrono::milliseconds stallLimit) {
    shutdown(m_descriptor, SHUT_WR);
    // The kernel tells no event for "acknowledged", so the queue is looked at
    // every few milliseconds; on a network that works it empties at once.
    int lastQueued = -1;
    Clock::time_point lastProgress = Clock::now();
    for (;;) {
        discardInput();
        int queued = 0;
        if (ioctl(m_descriptor, SIOCOUTQ, &queued) != 0 || queued <= 0)
            return;
        if (queued != lastQueued) {
            lastQueued = queued;
            lastProgress = Clock::now();
        } else if (Clock::now() - lastProgress >= stallLimit) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace kovra
