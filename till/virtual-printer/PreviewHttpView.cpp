#include "till/virtual-printer/PreviewHttpView.h"

#include "till/virtual-printer/ControlRequests.h"
#include "till/virtual-printer/ListenAddress.h"
#include "till/virtual-printer/LoopbackHost.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kovra::vprinter {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t maxRequestHead = 8192;
constexpr auto requestTime = std::chrono::seconds(2);
constexpr auto responseTime = std::chrono::seconds(10);
// Requests served at once; more wait in the listen queue. Each holds a
// thread for at most requestTime + responseTime.
constexpr int servingThreads = 32;
// A ticket's files are bounded by the printer's limits; this only guards
// against a file that someone else put in the folder.
constexpr off_t maxServedBytes = 64 * 1024 * 1024;

std::string_view contentType(std::string_view fileName) {
    if (fileName.ends_with(".png"))
        return "image/png";
    if (fileName.ends_with(".txt"))
        return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

// Waits for the socket until the deadline; false when the time is up.
bool waitFor(int socket, short events, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd ready{socket, events, 0};
    return left > 0 && poll(&ready, 1, static_cast<int>(left)) > 0;
}

// Gives up at the deadline: a client that reads slowly must not keep a
// serving thread for ever.
void sendAll(int socket, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        const ssize_t sent = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EINTR) && waitFor(socket, POLLOUT, deadline))
            continue;
        if (sent <= 0)
            return;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// No Access-Control-Allow-Origin: the page shows the picture with an <img>,
// which needs none, and no other site may read the tickets.
void sendHead(int socket, std::string_view status, std::string_view type, std::uint64_t length,
              Clock::time_point deadline, std::string_view moreHeaders = {}) {
    const std::string head = "HTTP/1.0 " + std::string(status) + "\r\nContent-Type: " + std::string(type) +
                             "\r\nContent-Length: " + std::to_string(length) +
                             "\r\nCache-Control: no-store\r\nConnection: close\r\n" +
                             std::string(moreHeaders) + "\r\n";
    sendAll(socket, head, deadline);
}

void respond(int socket, std::string_view status, std::string_view body, bool withBody,
             std::string_view type = "text/plain", std::string_view moreHeaders = {}) {
    const auto deadline = Clock::now() + responseTime;
    sendHead(socket, status, type, body.size(), deadline, moreHeaders);
    if (withBody)
        sendAll(socket, body, deadline);
}

// The request head up to its blank line, or empty when it does not come in
// time or grows too long.
std::string readRequestHead(int socket) {
    std::string head;
    const auto deadline = Clock::now() + requestTime;
    char chunk[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.find("\n\n") == std::string::npos) {
        if (!waitFor(socket, POLLIN, deadline))
            return {};
        const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0 || head.size() + static_cast<std::size_t>(got) > maxRequestHead)
            return {};
        head.append(chunk, static_cast<std::size_t>(got));
    }
    return head;
}

// The values of one header line ("Host"), in the order they came.
std::vector<std::string_view> headerValues(std::string_view head, std::string_view name) {
    std::vector<std::string_view> values;
    std::size_t start = head.find('\n');
    while (start != std::string_view::npos && start + 1 < head.size()) {
        const std::size_t end = std::min(head.find('\n', start + 1), head.size());
        std::string_view line = head.substr(start + 1, end - start - 1);
        if (line.ends_with("\r"))
            line.remove_suffix(1);
        const auto colon = line.find(':');
        const auto sameName = [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        };
        if (colon == name.size() && std::equal(name.begin(), name.end(), line.begin(), sameName)) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
                value.remove_suffix(1);
            values.push_back(value);
        }
        start = end;
    }
    return values;
}

// Only a regular file, opened without waiting: a FIFO or a device with a
// ticket's name must not hang the view. Invalid when there is none.
UniqueFd openTicketFile(int directory, const std::string& fileName, std::uint64_t& size) {
    UniqueFd file(::openat(directory, fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (!file.valid() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > maxServedBytes)
        return UniqueFd();
    size = static_cast<std::uint64_t>(info.st_size);
    return file;
}

// In pieces, so that the clients served at once never hold more than a
// piece each in memory.
void sendFile(int socket, int file, std::uint64_t size, Clock::time_point deadline) {
    char piece[64 * 1024];
    while (size > 0) {
        const ssize_t got = ::read(file, piece, std::min<std::uint64_t>(size, sizeof piece));
        if (got <= 0)
            return; // the file shrank under us: the client sees a short answer
        sendAll(socket, {piece, static_cast<std::size_t>(got)}, deadline);
        size -= static_cast<std::uint64_t>(got);
    }
}

} // namespace

PreviewHttpView::PreviewHttpView(const TicketFolder& folder, PrinterControl* control)
    : m_folder(folder), m_control(control), m_stopEvent(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

bool PreviewHttpView::listen(const sockaddr_in& address, std::string& error) {
    if (!isLoopback(address)) {
        error = "the picture view listens on loopback addresses only, not " + describe(address);
        return false;
    }
    m_listener = UniqueFd(listenOn(address, error));
    return m_listener.valid();
}

int PreviewHttpView::port() const {
    return boundPort(m_listener.get());
}

void PreviewHttpView::stop() {
    const std::uint64_t one = 1;
    (void)::write(m_stopEvent.get(), &one, sizeof one);
}

std::optional<std::string> PreviewHttpView::fileFor(std::string_view target, const TicketFolder& folder) {
    target = target.substr(0, target.find_first_of("?#"));
    if (!target.starts_with("/"))
        return std::nullopt;
    target.remove_prefix(1);
    if (target == "last.png" || target == "last.txt") {
        const auto last = folder.highestWith("png");
        if (!last)
            return std::nullopt;
        return TicketFolder::name(*last) + std::string(target.substr(4));
    }
    const std::string fileName(target);
    const auto number = TicketFolder::numberOf(fileName);
    // Rebuilt from the number, so only the canonical spelling is served.
    if (!number || TicketFolder::name(*number) + fileName.substr(fileName.find('.')) != fileName)
        return std::nullopt;
    return fileName;
}

void PreviewHttpView::run() {
    std::vector<std::jthread> helpers;
    for (int i = 1; i < servingThreads; ++i)
        helpers.emplace_back([this] { serveClients(); });
    serveClients();
}

void PreviewHttpView::serveClients() {
    // The stop event stays set once written, so every thread sees it.
    while (true) {
        pollfd watched[2] = {{m_listener.get(), POLLIN, 0}, {m_stopEvent.get(), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0 && errno != EINTR)
            return;
        if (watched[1].revents)
            return;
        if (!watched[0].revents)
            continue;
        // Several threads wake for one client; the others find none.
        UniqueFd client(accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (client.valid())
            serve(client.get());
    }
}

void PreviewHttpView::serve(int client) {
    const std::string head = readRequestHead(client);
    const auto firstSpace = head.find(' ');
    const auto secondSpace = head.find(' ', firstSpace + 1);
    if (head.empty() || firstSpace == std::string::npos || secondSpace == std::string::npos)
        return respond(client, "400 Bad Request", "bad request\n", true);
    const std::string method = head.substr(0, firstSpace);
    if (method != "GET" && method != "HEAD" && (method != "POST" || !m_control))
        return respond(client, "405 Method Not Allowed", "GET only\n", true);
    const bool withBody = method != "HEAD";
    const auto hosts = headerValues(head, "Host");
    if (hosts.size() != 1 || !namesLoopback(hosts.front()))
        return respond(client, "403 Forbidden", "ask by a loopback address or localhost\n", withBody);
    const std::string target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    if (m_control) {
        if (const auto answer =
                answerControlRequest(method, target, headerValues(head, "Origin"), *m_control))
            return respond(client, answer->status, answer->body, withBody, answer->type, answer->headers);
        if (method == "POST")
            return respond(client, "405 Method Not Allowed", "POST to /state or /power-cycle only\n", true);
    }
    const auto fileName = fileFor(target, m_folder);
    std::uint64_t size = 0;
    const UniqueFd file = fileName ? openTicketFile(m_folder.descriptor(), *fileName, size) : UniqueFd();
    if (!file.valid())
        return respond(client, "404 Not Found", "no such ticket\n", withBody);
    const auto deadline = Clock::now() + responseTime;
    sendHead(client, "200 OK", contentType(*fileName), size, deadline);
    if (method == "GET")
        sendFile(client, file.get(), size, deadline);
}

} // namespace kovra::vprinter
