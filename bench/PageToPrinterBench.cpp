// From a page call to the last byte at a network printer on loopback: the
// page's printTask with the typical receipt sent to a network printer, over
// the real sockets, against a plain C send of the same bytes that waits
// until the kernel reports them acknowledged before it closes. A call counts
// from its start until it has returned and the printer has read its last
// byte, whichever comes later. The two are run alternately; the medians per
// call are printed as "project S" and "raw S".
//
// --close-delay MS makes the printer close its side that long after it has
// read the end of a connection (a printer still printing), rather than at
// once; a sender that waits for more than its data to be acknowledged then
// shows it.
//
// scripts/bench.sh runs it inside a network namespace of its own, so that
// port 9100 on loopback is the bench's alone.
#include "bench/BenchDevices.h"
#include "bench/PrinterListener.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using kovra::bench::PrinterListener;
using Clock = PrinterListener::Clock;

std::string networkReceipt(const std::string& address) {
    std::string document = kovra::bench::readFile(KOVRA_BENCH_DIR "/receipt-document.json");
    const auto replace = [&document](const std::string& from, const std::string& to) {
        const auto at = document.find(from);
        if (at != std::string::npos)
            document.replace(at, from.size(), to);
    };
    replace(R"("ipaddress":"")", R"("ipaddress":")" + address + '"');
    replace(R"("printerType":2)", R"("printerType":3)");
    return document;
}

bool waitUntilAcknowledged(int socket) {
    for (;;) {
        tcp_info info{};
        socklen_t size = sizeof info;
        if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0)
            return false;
        if (info.tcpi_unacked == 0)
            return true;
    }
}

// connect + send + wait for the acknowledgement + close, nothing else.
bool rawSend(const sockaddr_in& printer, const std::string& bytes) {
    const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool sent = connect(connection, reinterpret_cast<const sockaddr*>(&printer), sizeof printer) == 0;
    for (std::size_t offset = 0; sent && offset < bytes.size();) {
        const ssize_t n = send(connection, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        sent = n > 0;
        offset += sent ? static_cast<std::size_t>(n) : 0;
    }
    sent = sent && waitUntilAcknowledged(connection);
    close(connection);
    return sent;
}

double secondsFrom(Clock::time_point start, Clock::time_point returned, Clock::time_point lastByte) {
    return std::chrono::duration<double>(std::max(returned, lastByte) - start).count();
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[static_cast<std::size_t>(fraction * (values.size() - 1))];
}

double median(std::vector<double> values) {
    return percentile(std::move(values), 0.5);
}

} // namespace

int main(int argc, char** argv) {
    std::string address = "127.0.0.1";
    int calls = 200;
    int closeDelay = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--address") == 0)
            address = argv[i + 1];
        else if (std::strcmp(argv[i], "--calls") == 0)
            calls = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--close-delay") == 0)
            closeDelay = std::max(0, std::atoi(argv[i + 1]));
    }
    PrinterListener printer(address, std::chrono::milliseconds(closeDelay));
    if (!printer.ok()) {
        std::fprintf(stderr, "bench: %s\n", printer.error().c_str());
        return 1;
    }
    kovra::bench::enterProfileFolder();
    kovra::bench::BenchDevices bench;
    const std::string document = networkReceipt(address);

    // One call first: it shows the bytes the raw send repeats, and warms up.
    bench.call("printTask", {kovra::bench::text(document)});
    const std::string bytes = printer.nextEndedConnection().bytes;
    if (bytes.empty()) {
        std::fprintf(stderr, "bench: the printer received nothing from printTask\n");
        return 1;
    }
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(9100);
    inet_pton(AF_INET, address.c_str(), &where.sin_addr);

    std::vector<double> project;
    std::vector<double> raw;
    for (int i = 0; i < calls; ++i) {
        auto start = Clock::now();
        bench.call("printTask", {kovra::bench::text(document)});
        auto returned = Clock::now();
        auto received = printer.nextEndedConnection();
        if (received.bytes.size() != bytes.size())
            std::fprintf(stderr, "bench: printTask delivered %zu bytes, not %zu\n", received.bytes.size(),
                         bytes.size());
        project.push_back(secondsFrom(start, returned, received.lastByte));

        start = Clock::now();
        if (!rawSend(where, bytes))
            std::fprintf(stderr, "bench: the raw send failed\n");
        returned = Clock::now();
        received = printer.nextEndedConnection();
        raw.push_back(secondsFrom(start, returned, received.lastByte));
    }
    std::printf("bytes %zu\nproject %.9f\nraw %.9f\n", bytes.size(), median(project), median(raw));
    // The spread, for a reader who wonders whether the median hides slow calls.
    std::printf("project-slowest-tenth %.9f\nraw-slowest-tenth %.9f\n", percentile(project, 0.9),
                percentile(raw, 0.9));
    return 0;
}
