/*
 * Runs the virtual printer inside the test process, on a thread of its own, and lets a test read
 * back what it stored. The server hands each connection's bytes to the ticket writer, which stores
 * them in a temporary folder and reports the ticket's number through a callback. The numbers are
 * shared between that callback and the test's thread, so both sides take the mutex. Check
 * listening() before connecting; error() has the reason when it is false.
 */
#pragma once

#include "till/virtual-printer/ListenAddress.h"
#include "till/virtual-printer/PrinterControl.h"
#include "till/virtual-printer/TicketFolder.h"
#include "till/virtual-printer/TicketWriter.h"
#include "till/virtual-printer/VirtualPrinterServer.h"

#include "tests/fixtures/TestPaths.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kovra::test {

// A file that cannot be opened reads as an empty string, just like an empty file.
inline std::string readStoredFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// How often `part` stands in `text`, overlapping runs counted.
inline std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Goes on one character after each match, not behind it: "aa" stands twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The virtual printer on `address`:9100, storing each connection's bytes as
// one ticket in its own folder.
class VirtualNetworkPrinter {
public:
    explicit VirtualNetworkPrinter(const std::string& address) {
        std::string error;
        m_listening = m_server.listen(*vprinter::parseListenAddress(address + ":9100"), error);
        m_error = error;
        // Without a listening socket no thread is started, and the destructor finds nothing to
        // join.
        if (m_listening)
            m_loop = std::jthread([this] { m_server.run(); });
    }
    ~VirtualNetworkPrinter() {
        // The loop takes no stop token, so the jthread's own stop request would not end it: the
        // server has to be stopped before the join.
        m_server.stop();
        if (m_loop.joinable())
            m_loop.join();
    }
    bool listening() const { return m_listening; }
    const std::string& error() const { return m_error; }
    vprinter::PrinterControl& control() { return m_control; }

    // Every stored ticket's bytes, in the order they were stored.
    std::string storedBytes() {
        const std::lock_guard lock(m_mutex);
        std::string all;
        for (unsigned number : m_stored)
            all += readStoredFile(m_folderPath.file(vprinter::TicketFolder::name(number) + ".bin"));
        return all;
    }
    std::size_t storedCount() {
        const std::lock_guard lock(m_mutex);
        return m_stored.size();
    }

private:
    TemporaryDirectory m_folderPath;
    vprinter::TicketFolder m_folder{m_folderPath.path(), 576};
    std::mutex m_mutex;
    std::vector<unsigned> m_stored;
    // Declared after the mutex and the list that its callback uses, so it is destroyed before
    // them.
    vprinter::TicketWriter m_writer{m_folder, 1,
                                    [this](const vprinter::StoredTicket& ticket) {
                                        const std::lock_guard lock(m_mutex);
                                        m_stored.push_back(ticket.number);
                                    },
                                    [](const std::string&) {}};
    vprinter::PrinterControl m_control{vprinter::PrinterState{}};
    vprinter::VirtualPrinterServer m_server{m_writer, vprinter::ServerLimits{}, m_control};
    std::jthread m_loop;
    bool m_listening = false;
    std::string m_error;
};

} // namespace kovra::test
