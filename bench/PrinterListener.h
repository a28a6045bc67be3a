#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kovra::bench {

// A network printer on port 9100 of one local address, on a thread of its
// own: it accepts one connection after another, reads each to its end and
// notes when the last byte arrived, then closes its side after `closeDelay`
// (at once, as a printer that has nothing to say does, or later, as one
// that is still busy printing), while it goes on serving new connections.
// One that answers status answers every status request as it arrives, as a
// ready printer with paper does; a silent one answers nothing.
class PrinterListener {
public:
    using Clock = std::chrono::steady_clock;
    enum class Status { silent, answered };

    struct Connection {
        std::string bytes;
        Clock::time_point lastByte{};
    };

    // Listens on ADDRESS:9100; ok() tells whether it could.
    explicit PrinterListener(const std::string& address,
                             std::chrono::milliseconds closeDelay = std::chrono::milliseconds(0),
                             Status status = Status::silent);
    ~PrinterListener();
    PrinterListener(const PrinterListener&) = delete;
    PrinterListener& operator=(const PrinterListener&) = delete;

    bool ok() const { return m_listening >= 0; }
    const std::string& error() const { return m_error; }

    // Waits for the next connection that has ended, in order of ending.
    Connection nextEndedConnection();

private:
    struct PendingClose {
        int connection;
        Clock::time_point due;
    };

    void serve();
    void readToEnd(int connection);
    void closeDue(bool all);
    int millisecondsToNextClose() const;

    std::chrono::milliseconds m_closeDelay;
    Status m_status;
    std::vector<PendingClose> m_pendingCloses; // the serving thread's own
    int m_listening = -1;
    int m_wake[2] = {-1, -1};
    std::string m_error;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    std::size_t m_endedCount = 0;
    std::size_t m_takenCount = 0;
    Connection m_last;
    std::thread m_thread;
};

} // namespace kovra::bench
