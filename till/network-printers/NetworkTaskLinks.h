#pragma once

#include "till/network-printers/PrinterLinkTable.h"
#include "till/print-tasks/TaskLinkOutput.h"

#include <chrono>
#include <map>
#include <mutex>

namespace kovra {

// Print task documents' network side over the process's task link table.
class NetworkTaskLinks final : public TaskLinkOutput {
public:
    NetworkTaskLinks(PrinterLinkTable& links, TcpNetwork& network, NetTimeouts timeouts = {})
        : m_links(links), m_network(network), m_timeouts(timeouts) {}

    PrintTaskStatus::Code openTaskLink(const std::string& address) override;
    PrintTaskStatus::Code sendOnTaskLink(const std::string& address, std::string_view bytes) override;
    void closeTaskLinks() override { m_links.closeTaskLinks(); }
    std::optional<PrinterCondition> afterTicket(const std::string& address) override;
    PrinterCondition probe(const std::string& address) override;
    bool askForConfirmation(const std::string& address, std::int64_t ticket) override {
        return m_links.askForConfirmation(address, ticket);
    }
    bool awaitsConfirmation(const std::string& address) override {
        return m_links.awaitsConfirmation(address);
    }
    std::vector<TicketConfirmation> takeConfirmations() override { return m_links.takeConfirmations(); }

    // Whether a printer is worth asking after a ticket: one that answered no
    // status is asked again only now and then, so that a cheap printer costs
    // no more than before. The kitchen list asks its printers by the same
    // memory, which is why these are public.
    bool worthAsking(const std::string& address);
    void rememberAnswer(const std::string& address, bool answered);

    // A status answer comes at once, even from a printer out of paper; this
    // allows for a slow network and a busy printer.
    static constexpr std::chrono::milliseconds statusTimeout{1500};

private:
    PrinterLinkTable& m_links;
    TcpNetwork& m_network;
    NetTimeouts m_timeouts;
    std::mutex m_silentMutex;
    std::map<std::string, std::chrono::steady_clock::time_point> m_silentSince;
};

} // namespace kovra
