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
// --answer-status makes the printer answer status requests, as a ready
// printer does; the till then asks it for its status after every ticket, and
// the raw send, which repeats the till's request with the ticket, waits for
// the answers instead of the acknowledgement.
//
// --journal-under DIR keeps the till's print journal in a fresh folder under
// DIR (removed at exit), which should be on the same disk as a till's working
// folder; the raw send then first writes a few bytes to a file there and
// waits for them to reach the disk (fdatasync), the least a ticket that must
// survive a power cut costs.
//
// scripts/bench.sh runs it inside a network namespace of its own, so that
// port 9100 on loopback is the bench's alone.
#include "bench/BenchDevices.h"
#include "bench/PrinterListener.h"
#include "till/virtual-printer/StatusReplies.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <span>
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

bool readAnswers(int socket, std::size_t count) {
    char answers[64];
    for (std::size_t got = 0; got < count;) {
        const ssize_t n = recv(socket, answers, std::min(sizeof answers, count - got), 0);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// How many bytes a ready printer answers to the requests among `bytes`.
std::size_t answerBytesTo(const std::string& bytes) {
    kovra::vprinter::StatusReplies replies;
    const auto answers =
        replies.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                     kovra::vprinter::PrinterState{});
    return answers.now.size() + answers.whenPrinted.size();
}

// connect + send + wait for the printer's answers (the acknowledgement when
// it gives none) + close, nothing else.
bool rawSend(const sockaddr_in& printer, const std::string& bytes, std::size_t answerBytes) {
    const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool sent = connect(connection, reinterpret_cast<const sockaddr*>(&printer), sizeof printer) == 0;
    for (std::size_t offset = 0; sent && offset < bytes.size();) {
        const ssize_t n = send(connection, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        sent = n > 0;
        offset += sent ? static_cast<std::size_t>(n) : 0;
    }
    sent =
        sent && (answerBytes > 0 ? readAnswers(connection, answerBytes) : waitUntilAcknowledged(connection));
    close(connection);
    return sent;
}

// A fresh folder under `parent` for the journal, removed at exit.
std::string makeJournalFolder(const std::string& parent) {
    static std::string folder;
    std::string name = parent + "/kovra-bench-journal-XXXXXX";
    if (!mkdtemp(name.data())) {
        std::perror("bench: mkdtemp");
        std::exit(1);
    }
    folder = name;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return folder;
}

// One small write brought to the disk: the floor of a durable commit.
bool syncSmallWrite(int file) {
    static const char record[64] = "kovra bench: one small record, as a ticket's row would be";
    return pwrite(file, record, sizeof record, 0) == static_cast<ssize_t>(sizeof record) &&
           fdatasync(file) == 0;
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
    auto status = PrinterListener::Status::silent;
    std::optional<std::string> journalParent;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--answer-status") == 0)
            status = PrinterListener::Status::answered;
        else if (i + 1 == argc)
            break;
        else if (std::strcmp(argv[i], "--journal-under") == 0)
            journalParent = argv[++i];
        else if (std::strcmp(argv[i], "--address") == 0)
            address = argv[++i];
        else if (std::strcmp(argv[i], "--calls") == 0)
            calls = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--close-delay") == 0)
            closeDelay = std::max(0, std::atoi(argv[++i]));
    }
    PrinterListener printer(address, std::chrono::milliseconds(closeDelay), status);
    if (!printer.ok()) {
        std::fprintf(stderr, "bench: %s\n", printer.error().c_str());
        return 1;
    }
    kovra::bench::enterProfileFolder();
    kovra::PrintJournalSetup journal = kovra::PrintJournalSetup::load();
    int syncFile = -1;
    if (journalParent) {
        const std::string folder = makeJournalFolder(*journalParent);
        journal.journal.path = folder + "/print-journal.db";
        syncFile = open((folder + "/floor-record").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (syncFile < 0 || !syncSmallWrite(syncFile)) {
            std::perror("bench: the floor's record file");
            return 1;
        }
    }
    kovra::bench::BenchDevices bench(std::move(journal));
    const std::string document = networkReceipt(address);

    // Two calls first, to warm up. The first asks the printer for its status;
    // a silent printer makes the till wait the answer out and then leave it
    // unasked for a while. The second shows the bytes that every later call
    // sends, which the raw send repeats.
    std::string bytes;
    for (int warmUp = 0; warmUp < 2; ++warmUp) {
        bench.call("printTask", {kovra::bench::text(document)});
        bytes = printer.nextEndedConnection().bytes;
    }
    if (bytes.empty()) {
        std::fprintf(stderr, "bench: the printer received nothing from printTask\n");
        return 1;
    }
    const std::size_t answerBytes = status == PrinterListener::Status::answered ? answerBytesTo(bytes) : 0;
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
        if (syncFile >= 0 && !syncSmallWrite(syncFile))
            std::perror("bench: the floor's fdatasync");
        if (!rawSend(where, bytes, answerBytes))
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
