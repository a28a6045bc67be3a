/*
 * Plays a network printer on port 9100 of an IPv4 address and reports what a connection sent and
 * when its last byte came. One background thread accepts connections and reads them one at a time
 * to their end, answering status requests and delaying its own close if so configured. Results
 * pass to the bench's thread through a single slot under a mutex, while the pending closes are
 * touched by the background thread alone. A pipe wakes that thread when the object is destroyed.
 */
#include "bench/PrinterListener.h"

#include "till/virtual-printer/StatusReplies.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <span>
#include <sys/socket.h>
#include <unistd.h>

namespace kovra::bench {

namespace {

constexpr unsigned short printerPort = 9100;

void sendWhole(int connection, const std::string& bytes) {
    for (std::size_t offset = 0; offset < bytes.size();) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer
        // into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = send(connection, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (n <= 0 && errno != EINTR)
            return;
        offset += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

} // namespace

PrinterListener::PrinterListener(const std::string& address, std::chrono::milliseconds closeDelay,
                                 Status status)
    : m_closeDelay(closeDelay), m_status(status) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(printerPort);
    if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
        m_error = "not an IPv4 address: " + address;
        return;
    }
    const int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // Lets a new run bind the port while connections of an earlier one still linger in TIME_WAIT.
    setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(listening, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        listen(listening, 64) != 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        // Built before the close below, which could overwrite errno.
        m_error =
            "cannot listen on " + address + ":" + std::to_string(printerPort) + ": " + std::strerror(errno);
        close(listening);
        return;
    }
    // Set only once the socket and the pipe are ready, because the destructor takes a negative
    // value to mean that no thread was started.
    m_listening = listening;
    m_thread = std::thread([this] { serve(); });
}

PrinterListener::~PrinterListener() {
    if (m_listening < 0)
        return;
    [[maybe_unused]] const ssize_t written = write(m_wake[1], "x", 1);
    // Joined before the descriptors are closed, since the thread polls them. If a connection is
    // being read, this waits for its end.
    m_thread.join();
    close(m_listening);
    close(m_wake[0]);
    close(m_wake[1]);
}

void PrinterListener::serve() {
    for (;;) {
        pollfd waits[2] = {{m_listening, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // An interrupted poll reports no events, so the loop just goes round and works out the
        // timeout afresh.
        if (poll(waits, 2, millisecondsToNextClose()) < 0 && errno != EINTR)
            break;
        closeDue(false);
        if (waits[1].revents)
            break;
        if (waits[0].revents) {
            const int connection = accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                readToEnd(connection);
        }
    }
    // On the way out the remaining connections are closed whether due or not.
    closeDue(true);
}

void PrinterListener::closeDue(bool all) {
    const Clock::time_point now = Clock::now();
    std::erase_if(m_pendingCloses, [&](const PendingClose& pending) {
        if (!all && pending.due > now)
            return false;
        close(pending.connection);
        return true;
    });
}

int PrinterListener::millisecondsToNextClose() const {
    // poll takes -1 as no time limit.
    if (m_pendingCloses.empty())
        return -1;
    Clock::time_point next = m_pendingCloses.front().due;
    for (const PendingClose& pending : m_pendingCloses)
        next = std::min(next, pending.due);
    // Rounded up so that poll does not wake early: 0.4 ms left becomes 1, where 0 would make the
    // loop spin until the close is due. Overdue closes give 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

void PrinterListener::readToEnd(int connection) {
    Connection seen;
    vprinter::StatusReplies replies;
    const vprinter::PrinterState ready;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(connection, buffer, sizeof buffer);
        if (got > 0) {
            seen.bytes.append(buffer, static_cast<std::size_t>(got));
            // Overwritten after each read, so it ends as the time of the last data, not of the
            // connection's end.
            seen.lastByte = Clock::now();
            if (m_status == Status::answered) {
                // This printer prints at once, so a process ID is answered
                // with the rest.
                const auto answers = replies.feed(
                    std::span(reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(got)),
                    ready);
                sendWhole(connection, answers.now + answers.whenPrinted);
            }
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    // The result is published below without waiting for a delayed close.
    if (m_closeDelay.count() > 0)
        m_pendingCloses.push_back({connection, Clock::now() + m_closeDelay});
    else
        close(connection);
    {
        const std::lock_guard lock(m_mutex);
        m_last = std::move(seen);
        ++m_endedCount;
    }
    m_ended.notify_all();
}

// Blocks until a connection has ended that no earlier call has taken; one that ended before the
// call is returned at once. The slot holds only the newest connection, so take each result before
// the next one ends.
PrinterListener::Connection PrinterListener::nextEndedConnection() {
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [this] { return m_endedCount > m_takenCount; });
    ++m_takenCount;
    return m_last;
}

} // namespace kovra::bench
