#pragma once

#include "till/network-printers/PrinterLinkTable.h"
#include "till/print-tasks/TaskLinkOutput.h"

namespace kovra {

// Print task documents' network side over the process's task link table.
class NetworkTaskLinks final : public TaskLinkOutput {
public:
    explicit NetworkTaskLinks(PrinterLinkTable& links) : m_links(links) {}

    PrintTaskStatus::Code openTaskLink(const std::string& address) override;
    PrintTaskStatus::Code sendOnTaskLink(const std::string& address, std::string_view bytes) override;
    void closeTaskLinks() override { m_links.closeTaskLinks(); }

private:
    PrinterLinkTable& m_links;
};

} // namespace kovra
