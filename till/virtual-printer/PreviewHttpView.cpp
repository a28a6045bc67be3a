#include "till/virtual-printer/PreviewHttpView.h"

#include "till/virtual-printer/ListenAddress.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kovra::vprinter {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t maxRequestHead = 8192;
constexpr auto requestTime = std::chrono::seconds(2);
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

void sendAll(int socket, std::string_view data) {
    while (!data.empty()) {
        const ssize_t sent = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
}

void respond(int socket, std::string_view status, std::string_view type, std::string_view body,
             bool withBody) {
    std::string head =
        "HTTP/1.0 " + std::string(status) + "\r\nContent-Type: " + std::string(type) +
        "\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nCache-Control: no-store\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n";
    sendAll(socket, head);
    if (withBody)
        sendAll(socket, body);
}

// The request head up to its blank line, or empty when it does not come in
// time or grows too long.
std::string readRequestHead(int socket) {
    std::string head;
    const auto deadline = Clock::now() + requestTime;
    char chunk[1024];
    while (head.find("\r\n\r\n") == std::string::npos && head.find("\n\n") == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{socket, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0)
            return {};
        const ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
        if (got <= 0 || head.size() + static_cast<std::size_t>(got) > maxRequestHead)
            return {};
        head.append(chunk, static_cast<std::size_t>(got));
    }
    return head;
}

std::optional<std::string> readSmallFile(const std::string& path) {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (!file.valid() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > maxServedBytes)
        return std::nullopt;
    std::string contents(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t got = ::read(file.get(), contents.data() + done, contents.size() - done);
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    contents.resize(done);
    return contents;
}

} // namespace

PreviewHttpView::PreviewHttpView(const TicketFolder& folder)
    : m_folder(folder), m_stopEvent(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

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
    while (true) {
        pollfd watched[2] = {{m_listener.get(), POLLIN, 0}, {m_stopEvent.get(), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0 && errno != EINTR)
            return;
        if (watched[1].revents)
            return;
        if (!watched[0].revents)
            continue;
        UniqueFd client(accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.valid())
            continue;
        const timeval sendTime{2, 0};
        setsockopt(client.get(), SOL_SOCKET, SO_SNDTIMEO, &sendTime, sizeof sendTime);
        serve(client.get());
    }
}

void PreviewHttpView::serve(int client) {
    const std::string head = readRequestHead(client);
    const auto firstSpace = head.find(' ');
    const auto secondSpace = head.find(' ', firstSpace + 1);
    if (head.empty() || firstSpace == std::string::npos || secondSpace == std::string::npos)
        return respond(client, "400 Bad Request", "text/plain", "bad request\n", true);
    const std::string method = head.substr(0, firstSpace);
    if (method != "GET" && method != "HEAD")
        return respond(client, "405 Method Not Allowed", "text/plain", "GET only\n", true);
    const std::string target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const auto fileName = fileFor(target, m_folder);
    const auto contents = fileName ? readSmallFile(m_folder.directory() + "/" + *fileName) : std::nullopt;
    if (!contents)
        return respond(client, "404 Not Found", "text/plain", "no such ticket\n", method == "GET");
    respond(client, "200 OK", contentType(*fileName), *contents, method == "GET");
}

} // namespace kovra::vprinter
