#pragma once

#include "till/jobs/TaskLinkOutput.h"
#include "till/jobs/TaskLinkTable.h"

namespace kovra {

// Print task documents' network side over the process's task link table.
class NetworkTaskLinks final : public TaskLinkOutput {
public:
    explicit NetworkTaskLinks(TaskLinkTable& links) : m_links(links) {}

    PrintTaskStatus::Code openTaskLink(const std::string& address) override;
    PrintTaskStatus::Code sendOnTaskLink(const std::string& address, std::string_view bytes) override;
    void closeTaskLinks() override { m_links.closeTaskLinks(); }

private:
    TaskLinkTable& m_links;
};

} // namespace kovra
