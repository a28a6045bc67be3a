// The virtual network printer over real loopback sockets: tickets from many
// clients at once, status answers, and the clients that misbehave.
#include "till/virtual-printer/ListenAddress.h"
#include "till/virtual-printer/PreviewHttpView.h"
#include "till/virtual-printer/StatusReplies.h"
#include "till/virtual-printer/TicketFolder.h"
#include "till/virtual-printer/TicketWriter.h"
#include "till/virtual-printer/VirtualPrinterOptions.h"
#include "till/virtual-printer/VirtualPrinterServer.h"

#include "tests/fixtures/Hex.h"
#include "tests/fixtures/TestPaths.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kovra::vprinter {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace std::string_view_literals;
using test::hex;

constexpr char printerAddress[] = "127.0.0.171";
constexpr char viewAddress[] = "127.0.0.172";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// One client connection, as a till or a spooler backend makes it.
class Client {
public:
    Client(const char* address, int port) : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in peer = *parseListenAddress(std::string(address) + ":" + std::to_string(port));
        m_connected = connect(m_socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
    }
    ~Client() { close(); }
    bool connected() const { return m_connected; }
    bool send(std::string_view bytes) {
        return ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // What arrives within the wait, up to `count` bytes.
    std::string receive(std::size_t count, std::chrono::milliseconds wait = 2s) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{m_socket, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0)
                continue;
            char chunk[256];
            const ssize_t n = ::recv(m_socket, chunk, std::min(sizeof chunk, count - got.size()), 0);
            if (n <= 0)
                break;
            got.append(chunk, static_cast<std::size_t>(n));
        }
        return got;
    }
    // True when the printer ended the connection within the wait.
    bool endedByPrinter(std::chrono::milliseconds wait) {
        pollfd ready{m_socket, POLLIN, 0};
        char byte;
        return poll(&ready, 1, static_cast<int>(wait.count())) == 1 && ::recv(m_socket, &byte, 1, 0) <= 0;
    }
    void close() {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }

private:
    int m_socket;
    bool m_connected = false;
};

class VirtualPrinterTest : public ::testing::Test {
protected:
    void start(ServerLimits limits = {}) {
        server.emplace(writer, limits);
        std::string error;
        ASSERT_TRUE(server->listen(*parseListenAddress(std::string(printerAddress) + ":0"), error)) << error;
        port = server->port();
        loop = std::jthread([this] { server->run(); });
    }
    void TearDown() override { stopServer(); }
    void stopServer() {
        if (server)
            server->stop();
        if (loop.joinable())
            loop.join();
    }

    // Bounded wait for `count` stored tickets; answers them by number.
    std::map<unsigned, StoredTicket> waitForTickets(std::size_t count, std::chrono::milliseconds wait = 20s) {
        std::unique_lock lock(mutex);
        stored.wait_for(lock, wait, [&] { return tickets.size() >= count; });
        return tickets;
    }
    std::string bin(unsigned number) const {
        return readFile(folderPath.file(TicketFolder::name(number) + ".bin"));
    }

    test::TemporaryDirectory folderPath;
    TicketFolder folder{folderPath.path(), 576};
    std::mutex mutex;
    std::condition_variable stored;
    std::map<unsigned, StoredTicket> tickets;
    std::vector<std::string> failures;
    TicketWriter writer{folder, 2,
                        [this](const StoredTicket& ticket) {
                            std::lock_guard lock(mutex);
                            tickets[ticket.number] = ticket;
                            stored.notify_all();
                        },
                        [this](const std::string& reason) {
                            std::lock_guard lock(mutex);
                            failures.push_back(reason);
                        }};
    std::optional<VirtualPrinterServer> server;
    std::jthread loop;
    int port = 0;
};

TEST_F(VirtualPrinterTest, FiftyClientsAtOnceGetFiftyTicketsNumberedWithoutGapsOrDuplicates) {
    // Fewer than the clients: the rest wait to be taken, as under a burst.
    start({.maxConnections = 8});
    constexpr int clients = 50;
    std::vector<std::jthread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([this, i] {
            Client client(printerAddress, port);
            const std::string text = "\x1b@ticket " + std::to_string(i) + "\n";
            // In pieces, so that the connections interleave.
            for (char byte : text) {
                client.send(std::string_view(&byte, 1));
                std::this_thread::yield();
            }
            client.send("\x1dV\x00"sv);
        });
    }
    threads.clear();
    const auto stored = waitForTickets(clients);
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(clients));
    EXPECT_EQ(stored.begin()->first, 1u);
    EXPECT_EQ(stored.rbegin()->first, static_cast<unsigned>(clients));
    std::set<std::string> bodies;
    for (const auto& [number, ticket] : stored) {
        bodies.insert(bin(number));
        const std::string name = TicketFolder::name(number);
        EXPECT_TRUE(std::filesystem::exists(folderPath.file(name + ".png"))) << name;
        EXPECT_NE(readFile(folderPath.file(name + ".txt")).find("ticket "), std::string::npos) << name;
    }
    for (int i = 0; i < clients; ++i)
        EXPECT_EQ(bodies.count("\x1b@ticket " + std::to_string(i) + "\n\x1dV" + std::string(1, '\0')), 1u)
            << i;
    EXPECT_TRUE(failures.empty());
}

TEST_F(VirtualPrinterTest, StatusRequestsAreAnsweredAsAReadyPrinterAndKeptInTheTicket) {
    start();
    struct Case {
        std::string request;
        std::string answer;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"\x10\x04\x01", "\x12", "DLE EOT 1: online"},
        {"\x10\x04\x02", "\x12", "DLE EOT 2: cover closed, no feed button, no error stop"},
        {"\x10\x04\x03", "\x12", "DLE EOT 3: no error"},
        {"\x10\x04\x04", "\x12", "DLE EOT 4: paper present"},
        {"\x1dr\x01", std::string(1, '\0'), "GS r 1: paper sensors clear"},
        {"\x1dr2", std::string(1, '\0'), "GS r 50: drawer connector low"},
        {"\x1d\x61\x01", std::string("\x10\0\0\0", 4), "GS a 1: the first automatic status"},
        {"\x1dIC", std::string("_Kovra Virtual Printer\0", 23), "GS I 67: model name"},
    };
    Client client(printerAddress, port);
    ASSERT_TRUE(client.connected());
    std::string sent;
    for (const Case& c : cases) {
        ASSERT_TRUE(client.send(c.request));
        sent += c.request;
        EXPECT_EQ(hex(client.receive(c.answer.size())), hex(c.answer)) << c.why;
    }
    // Not requests: an unknown DLE EOT, a status byte pattern inside raster
    // data (GS v 0, 2 bytes a row, 2 rows) and inside a feed's parameter.
    const std::string notRequests = "\x10\x04\x05"
                                    "\x1dv0\x00\x02\x00\x02\x00\x10\x04\x01\x00"
                                    "\x1bJ\x10\x04\x01"s;
    ASSERT_TRUE(client.send(notRequests));
    sent += notRequests;
    EXPECT_EQ(hex(client.receive(1, 500ms)), "");
    client.close();
    const auto stored = waitForTickets(1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(hex(bin(1)), hex(sent));
}

TEST_F(VirtualPrinterTest, MisbehavingClientsLoseNothingTheySentAndDoNotStopThePrinter) {
    start({.idleTimeout = 300ms, .maxTicketBytes = 1000, .maxConnections = 64});
    // A client cut off in the middle of a raster command.
    Client cutOff(printerAddress, port);
    ASSERT_TRUE(cutOff.send("\x1b@\x1dv0\x00\x30\x00"sv));
    cutOff.close();
    auto stored = waitForTickets(1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(hex(bin(1)), "1B 40 1D 76 30 00 30 00");

    // A client that goes silent is ended after the idle time; its bytes stay.
    Client silent(printerAddress, port);
    ASSERT_TRUE(silent.send("AB"));
    EXPECT_TRUE(silent.endedByPrinter(5s));
    stored = waitForTickets(2);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(bin(2), "AB");

    // Garbage longer than the limit: the first 1000 bytes are the ticket.
    std::string garbage(5000, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919) % 251);
    Client flood(printerAddress, port);
    flood.send(garbage);
    EXPECT_TRUE(flood.endedByPrinter(5s));
    stored = waitForTickets(3);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(bin(3), garbage.substr(0, 1000));

    // A probe that connects and leaves without a byte is no ticket; the
    // printer still takes the next one.
    Client probe(printerAddress, port);
    probe.close();
    Client next(printerAddress, port);
    next.send("next\n");
    next.close();
    stored = waitForTickets(4);
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(bin(4), "next\n");
    EXPECT_FALSE(std::filesystem::exists(folderPath.file("0005.bin")));
}

TEST_F(VirtualPrinterTest, StoppingKeepsTheTicketsOfOpenConnections) {
    start();
    Client open(printerAddress, port);
    ASSERT_TRUE(open.send("unfinished"));
    // Whether or not the printer took the connection yet, its bytes are kept.
    stopServer();
    const auto stored = waitForTickets(1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(bin(1), "unfinished");
}

TEST(TicketFolderTest, NumbersGoOnFromTheHighestInTheFolderAndTwoWritersNeverShareOne) {
    test::TemporaryDirectory directory;
    directory.write("0041.txt", "left by an earlier run");
    directory.write("0007.bin", "x");
    directory.write("123.png", "too short for a ticket name");
    directory.write("99999.txtx", "not a ticket extension");
    TicketFolder first(directory.path(), 576);
    // A second process on the same folder, for example the spooler backend.
    TicketFolder second(directory.path(), 384);
    std::vector<unsigned> numbers;
    std::mutex numbersMutex;
    std::vector<std::jthread> writers;
    for (int i = 0; i < 20; ++i) {
        writers.emplace_back([&, i] {
            TicketFolder& folder = i % 2 ? first : second;
            const std::string bytes = "ticket " + std::to_string(i) + "\n";
            const auto ticket =
                folder.store({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            ASSERT_TRUE(ticket);
            std::lock_guard lock(numbersMutex);
            numbers.push_back(ticket->number);
        });
    }
    writers.clear();
    std::sort(numbers.begin(), numbers.end());
    ASSERT_EQ(numbers.size(), 20u);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], 42 + i);
    // Nothing half-written is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST(PreviewHttpViewTest, OnlyTicketNamesAreServedAndLastMeansTheNewestPicture) {
    test::TemporaryDirectory directory;
    directory.write("0002.png", "older");
    directory.write("0003.png", "newest");
    directory.write("0004.bin", "not rendered yet");
    TicketFolder folder(directory.path(), 576);
    struct Case {
        const char* target;
        std::optional<std::string> file;
    };
    const std::vector<Case> cases = {
        {"/last.png", "0003.png"},          {"/last.txt?t=17", "0003.txt"}, {"/0004.bin", "0004.bin"},
        {"/0002.txt#x", "0002.txt"},        {"/../0002.png", std::nullopt}, {"/00002.png", std::nullopt},
        {"/2.png", std::nullopt},           {"/0002.exe", std::nullopt},    {"/0002.png/..", std::nullopt},
        {"0002.png", std::nullopt},         {"/last.bin", std::nullopt},    {"//etc/passwd", std::nullopt},
        {"/%2e%2e/0002.png", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewHttpView::fileFor(c.target, folder), c.file) << c.target;

    PreviewHttpView view(folder);
    std::string error;
    ASSERT_TRUE(view.listen(*parseListenAddress(std::string(viewAddress) + ":0"), error)) << error;
    EXPECT_FALSE(PreviewHttpView(folder).listen(*parseListenAddress("0.0.0.0:0"), error));
    std::jthread loop([&] { view.run(); });
    Client client(viewAddress, view.port());
    client.send("GET /last.png?t=1 HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string response = client.receive(4096);
    EXPECT_TRUE(response.starts_with("HTTP/1.0 200 OK\r\n")) << response;
    EXPECT_TRUE(response.ends_with("\r\n\r\nnewest")) << response;
    Client oversized(viewAddress, view.port());
    oversized.send("GET /" + std::string(9000, 'a') + " HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(oversized.receive(64).starts_with("HTTP/1.0 400"));
    view.stop();
}

TEST(VirtualPrinterOptionsTest, OnlyUsableCommandLinesAreAccepted) {
    struct Case {
        std::vector<std::string> arguments;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {{"--out", "/tmp/t"}, true},
        {{"--listen", "127.0.0.1:9100", "--out", "/tmp/t", "--width", "384", "--http", "127.0.0.1:9180"},
         true},
        {{"--listen", "127.0.0.1:9100"}, false}, // no folder
        {{"--out", "/tmp/t", "--width", "500"}, false},
        {{"--out", "/tmp/t", "--listen", "127.0.0.1"}, false},
        {{"--out", "/tmp/t", "--listen", "127.0.0.1:65536"}, false},
        {{"--out", "/tmp/t", "--listen", "localhost:9100"}, false},
        {{"--out", "/tmp/t", "--idle-seconds", "0"}, false},
        {{"--out", "/tmp/t", "--max-bytes", "-5"}, false},
        {{"--out"}, false},
        {{"--out", ""}, false},
        {{"--out", "/tmp/t", "--colour", "red"}, false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto options = parseVirtualPrinterOptions(c.arguments, error);
        std::string shown;
        for (const auto& argument : c.arguments)
            shown += argument + " ";
        EXPECT_EQ(options.has_value(), c.accepted) << shown << error;
        EXPECT_EQ(error.empty(), c.accepted) << shown;
    }
}

} // namespace
} // namespace kovra::vprinter
