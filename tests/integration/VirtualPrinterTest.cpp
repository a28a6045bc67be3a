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
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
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

// A set, so that the order in which the folder lists its files does not matter in a comparison.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// One client connection, as a till or a spooler backend makes it.
class Client {
public:
    Client(const char* address, int port) : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // The address must be numeric, since the parsed result is used without a check.
        sockaddr_in peer = *parseListenAddress(std::string(address) + ":" + std::to_string(port));
        // The kernel completes a connection before the server accepts it, so being connected does
        // not mean that the printer has taken the client on.
        m_connected = connect(m_socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
    }
    ~Client() { close(); }
    bool connected() const { return m_connected; }
    bool send(std::string_view bytes) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // end the whole test program. The answer is true only if all bytes were taken in one call.
        return ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // What arrives within the wait, up to `count` bytes.
    std::string receive(std::size_t count, std::chrono::milliseconds wait = 2s) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            // Waiting in slices of 50 ms brings the loop back to the deadline regularly, even when
            // nothing arrives.
            pollfd ready{m_socket, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0)
                continue;
            char chunk[256];
            // Never more than is still missing: with 300 wanted and 256 received, at most 44 are
            // read. The rest stays in the socket for the next call.
            const ssize_t n = ::recv(m_socket, chunk, std::min(sizeof chunk, count - got.size()), 0);
            // Zero is an orderly end and a negative result an error such as a reset; both return
            // what came before.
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
        // An orderly end and a reset both count as ended. A byte that arrives instead is consumed
        // and gives false, as does a wait that runs out.
        return poll(&ready, 1, static_cast<int>(wait.count())) == 1 && ::recv(m_socket, &byte, 1, 0) <= 0;
    }
    void close() {
        if (m_socket >= 0)
            ::close(m_socket);
        // Marks the socket as closed, so that a test may close early, to end its ticket, and the
        // destructor does not close the number again.
        m_socket = -1;
    }

private:
    int m_socket;
    bool m_connected = false;
};

// The members are destroyed in reverse order, and the tests depend on it: the loop goes before the
// server, the server before the writer, and the writer before the mutex, map and list that its
// callbacks use. A new member that a callback touches belongs above the writer.
class VirtualPrinterTest : public ::testing::Test {
protected:
    void start(ServerLimits limits = {}) {
        server.emplace(writer, limits, control);
        std::string error;
        // Port 0 lets the kernel choose a free one, so tests can run side by side. The real port
        // is known only after listen has succeeded.
        ASSERT_TRUE(server->listen(*parseListenAddress(std::string(printerAddress) + ":0"), error)) << error;
        port = server->port();
        // run() holds its thread until stop() is called, so the test itself stays free to act as
        // the clients.
        loop = std::jthread([this] { server->run(); });
    }
    void TearDown() override { stopServer(); }
    // The stop must come before the join, which would otherwise wait for a run() that does not
    // return. TearDown calls this again after a test that stopped the server itself; the thread is
    // then no longer joinable and is passed over.
    void stopServer() {
        if (server)
            server->stop();
        if (loop.joinable())
            loop.join();
    }

    // Bounded wait for `count` stored tickets; answers them by number.
    std::map<unsigned, StoredTicket> waitForTickets(std::size_t count, std::chrono::milliseconds wait = 20s) {
        std::unique_lock lock(mutex);
        // On a timeout the tickets so far are returned, so the caller has to check the size.
        // Waiting for "at least" lets that check notice a ticket too many as well.
        stored.wait_for(lock, wait, [&] { return tickets.size() >= count; });
        // Copied while the lock is held, so the test can read its copy while more tickets are
        // being stored.
        return tickets;
    }
    std::string bin(unsigned number) const {
        // Number 1 reads "0001.bin", the bytes exactly as the client sent them.
        return readFile(folderPath.file(TicketFolder::name(number) + ".bin"));
    }

    test::TemporaryDirectory folderPath;
    TicketFolder folder{folderPath.path(), 576};
    std::mutex mutex;
    std::condition_variable stored;
    std::map<unsigned, StoredTicket> tickets;
    std::vector<std::string> failures;
    // Both callbacks take the mutex because the test thread reads the same map while tickets come
    // in.
    TicketWriter writer{folder, 2,
                        [this](const StoredTicket& ticket) {
                            std::lock_guard lock(mutex);
                            // Keyed by number: a number given out twice would overwrite its entry
                            // and leave the map one short, which the size checks then show.
                            tickets[ticket.number] = ticket;
                            stored.notify_all();
                        },
                        [this](const std::string& reason) {
                            std::lock_guard lock(mutex);
                            failures.push_back(reason);
                        }};
    PrinterControl control{PrinterState{}};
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
                // The result is not checked here; a byte that was lost shows up below, when the
                // tickets are compared with what was sent.
                client.send(std::string_view(&byte, 1));
                std::this_thread::yield();
            }
            // The sv suffix counts the NUL, the parameter of the cut; a plain C string would end
            // before it.
            client.send("\x1dV\x00"sv);
        });
    }
    // Destroying the threads joins them, so by here all clients have sent their text and closed.
    threads.clear();
    const auto stored = waitForTickets(clients);
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(clients));
    // Fifty different numbers with 1 as the lowest and 50 as the highest leave no room for a gap.
    EXPECT_EQ(stored.begin()->first, 1u);
    EXPECT_EQ(stored.rbegin()->first, static_cast<unsigned>(clients));
    std::set<std::string> bodies;
    for (const auto& [number, ticket] : stored) {
        // Fifty tickets, and each of the fifty texts is looked up below as a whole, so bytes of
        // two clients mixed in one ticket would make at least one text missing.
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
    // Written as \x61 because "\x1da" would be read as one longer hex escape. The answers that
    // hold NULs are built with their lengths: the model name is "_", 21 characters and a NUL, 23
    // bytes.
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
    // One connection for all the cases, so that all the requests end up in a single ticket.
    Client client(printerAddress, port);
    ASSERT_TRUE(client.connected());
    std::string sent;
    for (const Case& c : cases) {
        ASSERT_TRUE(client.send(c.request));
        sent += c.request;
        // Receiving stops at the expected length. Bytes too many would stay in the socket and
        // spoil the next case, so they do not go unnoticed. Hex makes NULs readable in a failure.
        EXPECT_EQ(hex(client.receive(c.answer.size())), hex(c.answer)) << c.why;
    }
    // Not requests: an unknown DLE EOT, a status byte pattern inside raster
    // data (GS v 0, 2 bytes a row, 2 rows) and inside a feed's parameter.
    const std::string notRequests = "\x10\x04\x05"
                                    "\x1dv0\x00\x02\x00\x02\x00\x10\x04\x01\x00"
                                    "\x1bJ\x10\x04\x01"s;
    // The raster has 2 x 2 = 4 data bytes, 10 04 01 00, and the feed takes 10 as its parameter,
    // leaving 04 01. A printer that searched for the pattern instead of following the commands
    // would answer both.
    ASSERT_TRUE(client.send(notRequests));
    sent += notRequests;
    // One byte would be enough to fail; passing takes the full 500 ms of silence.
    EXPECT_EQ(hex(client.receive(1, 500ms)), "");
    client.close();
    const auto stored = waitForTickets(1);
    ASSERT_EQ(stored.size(), 1u);
    // Requests that were answered are part of the ticket too, in the order in which they were
    // sent.
    EXPECT_EQ(hex(bin(1)), hex(sent));
}

TEST_F(VirtualPrinterTest, MisbehavingClientsLoseNothingTheySentAndDoNotStopThePrinter) {
    // A short idle time keeps the test quick, and a limit of 1000 bytes is easily passed by the
    // flood further down.
    start({.idleTimeout = 300ms, .maxTicketBytes = 1000, .maxConnections = 64});
    // A client cut off in the middle of a raster command.
    Client cutOff(printerAddress, port);
    // The header stops after the width, 30 00, so the number of rows and the picture never come.
    // The printer must keep these 8 bytes although the command is incomplete.
    ASSERT_TRUE(cutOff.send("\x1b@\x1dv0\x00\x30\x00"sv));
    cutOff.close();
    // Each ticket is awaited before the next client connects, which is what makes the numbers 1,
    // 2, 3 and 4 certain.
    auto stored = waitForTickets(1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(hex(bin(1)), "1B 40 1D 76 30 00 30 00");

    // A client that goes silent is ended after the idle time; its bytes stay.
    Client silent(printerAddress, port);
    ASSERT_TRUE(silent.send("AB"));
    // Far longer than the 300 ms of idle time, so that a busy machine does not fail the test.
    EXPECT_TRUE(silent.endedByPrinter(5s));
    stored = waitForTickets(2);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(bin(2), "AB");

    // Garbage longer than the limit: the first 1000 bytes are the ticket.
    std::string garbage(5000, '\0');
    // Each byte depends on its place: 0, 138, 25 and so on, repeating after 251 bytes. A ticket
    // that began late or skipped a piece would therefore differ.
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 7919) % 251);
    Client flood(printerAddress, port);
    // The result is ignored, since the printer may end the connection while bytes are still on
    // their way.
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
    // The fourth ticket is the one from "next", so the probe did not use up a number.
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
    // The writer outlives the server's loop, so a ticket that is handed over during the stop can
    // still be stored now.
    const auto stored = waitForTickets(1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(bin(1), "unfinished");
}

TEST_F(VirtualPrinterTest, ClientsThatTrickleBytesLoseTheirSlotsAtTheConnectionDeadline) {
    // The idle time alone would not end these clients, who send about every 200 ms; the 2 s for
    // the whole connection must. Some ten bytes by then are also far from the limit of 1000.
    start({.idleTimeout = 1s, .connectionTime = 2s, .maxTicketBytes = 1000, .maxConnections = 2});
    // Both slots, each kept busy with a byte well within the idle time.
    std::vector<std::jthread> tricklers;
    // Counted by both threads, hence atomic.
    std::atomic<int> ended = 0;
    for (int i = 0; i < 2; ++i) {
        tricklers.emplace_back([this, &ended] {
            Client trickler(printerAddress, port);
            // At most 100 x 200 ms = 20 s, so the test ends even if the deadline does not work;
            // "ended" then stays below 2.
            for (int byte = 0; byte < 100; ++byte) {
                // The wait for an end is also the pause between two bytes.
                if (!trickler.send("x") || trickler.endedByPrinter(200ms)) {
                    ++ended;
                    return;
                }
            }
        });
    }
    tricklers.clear();
    EXPECT_EQ(ended, 2);
    Client next(printerAddress, port);
    ASSERT_TRUE(next.send("next\n"));
    next.close();
    // Three tickets: what the two tricklers sent before they were cut off is kept as well, and the
    // newcomer gets number 3.
    const auto stored = waitForTickets(3);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(bin(3), "next\n");
}

TEST(TicketFolderTest, NumbersGoOnFromTheHighestInTheFolderAndTwoWritersNeverShareOne) {
    test::TemporaryDirectory directory;
    // The highest valid name is 0041, so the next number must be 42. Any extension of a ticket
    // counts, here that of the transcript, and the three misnamed files below must not move the
    // numbering.
    directory.write("0041.txt", "left by an earlier run");
    directory.write("0007.bin", "x");
    directory.write("123.png", "too short for a ticket name");
    directory.write("99999.txtx", "not a ticket extension");
    directory.write("99999999.txt", "past the numbers: not a ticket");
    TicketFolder first(directory.path(), 576);
    // A second process on the same folder, for example the spooler backend.
    TicketFolder second(directory.path(), 384);
    std::vector<unsigned> numbers;
    std::mutex numbersMutex;
    std::vector<std::jthread> writers;
    for (int i = 0; i < 20; ++i) {
        writers.emplace_back([&, i] {
            // Ten tickets go through each object. The two share nothing here but the directory, so
            // it is there that they must settle who gets which number.
            TicketFolder& folder = i % 2 ? first : second;
            const std::string bytes = "ticket " + std::to_string(i) + "\n";
            const auto ticket =
                folder.store({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            // This leaves the thread's function only; the missing number is then noticed by the
            // size check below.
            ASSERT_TRUE(ticket);
            std::lock_guard lock(numbersMutex);
            numbers.push_back(ticket->number);
        });
    }
    // Joins the writers, after which the numbers can be read without the mutex.
    writers.clear();
    std::sort(numbers.begin(), numbers.end());
    ASSERT_EQ(numbers.size(), 20u);
    // Sorted, the twenty numbers must be 42 to 61, which rules out both duplicates and gaps.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], 42 + i);
    // Nothing half-written is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST(TicketFolderTest, WhenTheNumbersAreUsedUpTheErrorSaysSo) {
    test::TemporaryDirectory directory;
    // With the last possible number taken, there is nothing to count on to, although the folder is
    // otherwise empty.
    directory.write(TicketFolder::name(TicketFolder::maxTicketNumber) + ".bin", "the last number");
    TicketFolder folder(directory.path(), 576);
    std::string error;
    EXPECT_FALSE(folder.store(std::vector<std::uint8_t>{'A'}, &error));
    EXPECT_NE(error.find("used up"), std::string::npos) << error;
    // The failed attempt must neither replace the last ticket nor leave a partial file behind.
    EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{"9999999.bin"});
}

TEST(TicketFolderTest, TheOldestTicketsGoFirstOnceTheFolderIsFull) {
    test::TemporaryDirectory directory;
    // Tickets of 1000 bytes each take a little more with their picture and
    // transcript: three fit into 4500 bytes but never four.
    TicketFolder byCount(directory.path(), 576, {.maxTickets = 3, .maxBytes = 1u << 30, .minFreeBytes = 1});
    // Five tickets with room for three: 0001 and 0002 must go. The byte limit of 1 GiB and the
    // floor of 1 byte are set so that the count alone decides.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(byCount.store(std::vector<std::uint8_t>(1000, 'a')));
    // A ticket goes as a whole, with its bytes, picture and transcript.
    EXPECT_EQ(namesIn(directory.path()),
              (std::set<std::string>{"0003.bin", "0003.png", "0003.txt", "0004.bin", "0004.png", "0004.txt",
                                     "0005.bin", "0005.png", "0005.txt"}));

    // Opened on the same folder, so it starts with 0003 to 0005 in place and numbers its own
    // tickets 0006 to 0008. Now the count is out of reach and the bytes decide.
    TicketFolder byBytes(directory.path(), 576, {.maxTickets = 1000, .maxBytes = 4500, .minFreeBytes = 1});
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(byBytes.store(std::vector<std::uint8_t>(1000, 'b')));
    // All files are added up, pictures and transcripts included, because the limit is meant for
    // the whole ticket.
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
        total += entry.file_size();
    EXPECT_LE(total, 4500u);
    EXPECT_TRUE(std::filesystem::exists(directory.file("0008.bin")));
    // Three tickets at most fit, so with 0006 to 0008 stored, the last one from before has to be
    // gone.
    EXPECT_FALSE(std::filesystem::exists(directory.file("0005.bin")));
}

TEST(TicketFolderTest, BelowTheFreeSpaceFloorNoTicketIsKept) {
    test::TemporaryDirectory directory;
    // A ticket of one file is enough to be found and removed as an older one.
    directory.write("0001.bin", "an older ticket");
    // More than any disk has free.
    TicketFolder folder(directory.path(), 576, {.minFreeBytes = 1ull << 62});
    std::string error;
    EXPECT_FALSE(folder.store(std::vector<std::uint8_t>{'A'}, &error));
    EXPECT_NE(error.find("free on the disk"), std::string::npos) << error;
    // The older tickets were given up for the new one, and still it did not fit.
    EXPECT_EQ(namesIn(directory.path()), std::set<std::string>{});
}

TEST(TicketFolderTest, TheTranscriptOfFewBytesThatFeedMuchPaperIsCapped) {
    test::TemporaryDirectory directory;
    TicketFolder folder(directory.path(), 576);
    std::string feeds;
    // The literal is split because "\x1bd" would take the d as a hex digit. Each command is 3
    // bytes and feeds 255 lines: 60,000 bytes in all ask for 5.1 million lines.
    for (int i = 0; i < 20000; ++i)
        feeds += "\x1b"
                 "d\xff";
    const auto ticket = folder.store({reinterpret_cast<const std::uint8_t*>(feeds.data()), feeds.size()});
    ASSERT_TRUE(ticket);
    const std::string transcript = readFile(directory.file("0001.txt"));
    // The cap grows with the input: 65,536 + 16 x 60,000 + 64 = 1,025,600 bytes, about a fifth of
    // what the line ends alone would take.
    EXPECT_LE(transcript.size(), 64 * 1024 + 16 * feeds.size() + 64);
    EXPECT_TRUE(transcript.ends_with("\n[transcript truncated]\n"));
}

TEST(PreviewHttpViewTest, OnlyTicketNamesAreServedAndLastMeansTheNewestPicture) {
    test::TemporaryDirectory directory;
    // 0004 is the highest number but has no picture yet, so "last" has to mean 0003.
    directory.write("0002.png", "older");
    directory.write("0003.png", "newest");
    directory.write("0004.bin", "not rendered yet");
    TicketFolder folder(directory.path(), 576);
    struct Case {
        const char* target;
        std::optional<std::string> file;
    };
    // Names are mapped without looking for the file: 0003.txt is expected although it does not
    // exist. A query or fragment is cut off, while a name with the wrong number of digits, another
    // extension or any further path is refused.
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
    // The view must not listen on all interfaces, or tickets could be read from other machines.
    EXPECT_FALSE(PreviewHttpView(folder).listen(*parseListenAddress("0.0.0.0:0"), error));
    // From here on only EXPECT is used: an ASSERT would return before view.stop(), and the
    // thread's destructor would then wait for a run() that was never told to end.
    std::jthread loop([&] { view.run(); });
    Client client(viewAddress, view.port());
    client.send("GET /last.png?t=1 HTTP/1.1\r\nHost: 127.0.0.172:" + std::to_string(view.port()) +
                "\r\n\r\n");
    // More than the answer holds, so this reads until the view closes the connection or the wait
    // is over.
    const std::string response = client.receive(4096);
    EXPECT_TRUE(response.starts_with("HTTP/1.0 200 OK\r\n")) << response;
    // Nothing may stand between the blank line and the picture's bytes, or follow them.
    EXPECT_TRUE(response.ends_with("\r\n\r\nnewest")) << response;
    // No other site's page may read it.
    EXPECT_EQ(response.find("Access-Control-Allow-Origin"), std::string::npos) << response;
    Client oversized(viewAddress, view.port());
    // Whether all of it could be sent does not matter, as the view may answer before it has read
    // everything.
    oversized.send("GET /" + std::string(9000, 'a') + " HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(oversized.receive(64).starts_with("HTTP/1.0 400"));
    view.stop();
}

// A request for /0001.txt with the given Host header lines; the status line
// of the answer.
std::string statusFor(int port, const std::string& hostLines) {
    Client client(viewAddress, port);
    // Each header line brings its own line end; the one added here is the blank line that ends the
    // request. An empty string therefore makes a request without a Host.
    client.send("GET /0001.txt HTTP/1.1\r\n" + hostLines + "\r\n");
    const std::string response = client.receive(4096);
    // If no line end came, the whole answer is returned, which is empty when the view said nothing
    // and matches neither status.
    return response.substr(0, response.find("\r\n"));
}

TEST(PreviewHttpViewTest, OnlyRequestsThatNameThisMachineByALoopbackHostAreAnswered) {
    test::TemporaryDirectory directory;
    directory.write("0001.txt", "a ticket");
    TicketFolder folder(directory.path(), 576);
    PreviewHttpView view(folder);
    std::string error;
    ASSERT_TRUE(view.listen(*parseListenAddress(std::string(viewAddress) + ":0"), error)) << error;
    std::jthread loop([&] { view.run(); });
    struct Case {
        std::string hostLines;
        bool answered;
    };
    // The header's name and the host are taken in any case, with spaces around them or a final
    // dot. The port has to be well formed but need not be the view's own, which the kernel chose.
    // Two Host lines are refused even though the first would do.
    const std::vector<Case> cases = {
        {"Host: 127.0.0.172:9180\r\n", true},
        {"Host: 127.0.0.1\r\n", true},
        {"host:  LocalHost:80 \r\n", true},
        {"Host: localhost.\r\n", true},
        {"Host: [::1]:9180\r\n", true},
        // A page of another site that had its name point at 127.0.0.1.
        {"Host: tickets.attacker.example:9180\r\n", false},
        {"Host: 127.0.0.1.attacker.example\r\n", false},
        {"Host: localhost.attacker.example\r\n", false},
        {"Host: 10.0.0.5:9180\r\n", false},
        {"Host: 127.0.0.1:9180x\r\n", false},
        {"Host: [::2]\r\n", false},
        {"Host: 0x7f.1\r\n", false},
        {"", false},
        {"Host: 127.0.0.1\r\nHost: attacker.example\r\n", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusFor(view.port(), c.hostLines),
                  c.answered ? "HTTP/1.0 200 OK" : "HTTP/1.0 403 Forbidden")
            << c.hostLines;
    view.stop();
}

TEST(PreviewHttpViewTest, AFifoNamedLikeATicketAndSlowClientsDoNotHoldUpTheView) {
    test::TemporaryDirectory directory;
    directory.write("0001.png", "a picture");
    // Opening a FIFO to read normally blocks until someone opens it to write, and here nobody
    // does. A view that opened it like a file would hang.
    ASSERT_EQ(mkfifo(directory.file("0002.txt").c_str(), 0644), 0);
    TicketFolder folder(directory.path(), 576);
    PreviewHttpView view(folder);
    std::string error;
    ASSERT_TRUE(view.listen(*parseListenAddress(std::string(viewAddress) + ":0"), error)) << error;
    std::jthread loop([&] { view.run(); });
    const std::string host = "Host: localhost\r\n";

    // Clients that connect and say nothing, or half a request.
    std::vector<std::unique_ptr<Client>> slow;
    // Ten clients stay silent and ten send a request without its closing blank line. The list
    // keeps all twenty connections open until the test ends.
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<Client>(viewAddress, view.port()));
        if (i % 2)
            slow.back()->send("GET /0001.png HTTP/1.1\r\n");
    }
    Client fifo(viewAddress, view.port());
    fifo.send("GET /0002.txt HTTP/1.1\r\n" + host + "\r\n");
    EXPECT_TRUE(fifo.receive(4096, 10s).starts_with("HTTP/1.0 404 ")) << "the FIFO is no ticket";
    Client page(viewAddress, view.port());
    // Asked while the slow clients are still connected, so an answer shows that the view does not
    // serve them strictly one after another.
    page.send("GET /last.png HTTP/1.1\r\n" + host + "\r\n");
    const std::string answer = page.receive(4096, 10s);
    EXPECT_TRUE(answer.starts_with("HTTP/1.0 200 OK")) << answer;
    EXPECT_TRUE(answer.ends_with("a picture")) << answer;
    // The slow connections are still open at this point, and run() has to return all the same for
    // the thread to be joined.
    view.stop();
}

TEST(VirtualPrinterOptionsTest, OnlyUsableCommandLinesAreAccepted) {
    // Mixes "--name=value" and "--name value" on purpose, since both forms must work in one
    // command line. It is used twice: as an accepted case, and below for the values it yields.
    const std::vector<std::string> troubledPrinter = {
        "--out=/tmp/t",     "--paper=near-end",    "--cover", "open",           "--online=0",
        "--single-session", "--reset-after-bytes", "10",      "--reset-times=2"};
    struct Case {
        std::vector<std::string> arguments;
        bool accepted;
    };
    // Several cases sit just past a limit: 65536 is one above the highest port, and 0 is refused
    // for times, counts and resets. A host must be numeric, so "localhost" fails, and a switch
    // such as --single-session takes no value.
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
        {{"--out", "/tmp/t", "--max-seconds", "30", "--keep-tickets", "50", "--keep-megabytes", "20",
          "--min-free-megabytes", "10"},
         true},
        {{"--out", "/tmp/t", "--max-seconds", "0"}, false},
        {{"--out", "/tmp/t", "--keep-tickets", "0"}, false},
        {{"--out", "/tmp/t", "--keep-megabytes", "-1"}, false},
        {{"--out", "/tmp/t", "--min-free-megabytes", "x"}, false},
        {{"--out"}, false},
        {{"--out", ""}, false},
        {{"--out", "/tmp/t", "--colour", "red"}, false},
        {troubledPrinter, true},
        {{"--out", "/tmp/t", "--paper=empty"}, false},
        {{"--out", "/tmp/t", "--cover=ajar"}, false},
        {{"--out", "/tmp/t", "--online", "yes"}, false},
        {{"--out", "/tmp/t", "--paper"}, false},
        {{"--out", "/tmp/t", "--single-session=1"}, false},
        {{"--out", "/tmp/t", "--reset-after-bytes", "0"}, false},
        {{"--out", "/tmp/t", "--reset-times=0"}, false},
        {{"--out="}, false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto options = parseVirtualPrinterOptions(c.arguments, error);
        // The arguments in one line, to tell the cases apart when one fails.
        std::string shown;
        for (const auto& argument : c.arguments)
            shown += argument + " ";
        EXPECT_EQ(options.has_value(), c.accepted) << shown << error;
        // The two results must agree: a refused line comes with a reason, and an accepted one
        // leaves the error empty.
        EXPECT_EQ(error.empty(), c.accepted) << shown;
    }
    std::string error;
    const auto options = parseVirtualPrinterOptions(troubledPrinter, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->folder, "/tmp/t");
    // In order: --paper=near-end, --cover open as true, and --online=0 as false.
    EXPECT_EQ(options->state, (PrinterState{Paper::nearEnd, true, false}));
    EXPECT_TRUE(options->faults.singleSession);
    EXPECT_EQ(options->faults.resetAfterBytes, 10u);
    EXPECT_EQ(options->faults.resetTimes, 2u);
}

} // namespace
} // namespace kovra::vprinter
