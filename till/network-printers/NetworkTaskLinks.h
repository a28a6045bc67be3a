#pragma once

#include "till/network-printers/PrinterLinkTable.h"
#include "till/print-tasks/TaskLinkOutput.h"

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

private:
    PrinterLinkTable& m_links;
    TcpNetwork& m_network;
    NetTimeouts m_timeouts;
};

} // namespace kovra
