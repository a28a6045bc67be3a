#include "till/peripherals/NodeService.h"

#include <unistd.h>

namespace kovra {

void NodeService::start() {
    // A missing ./node is a normal state of a till without the service: no
    // start and no complaint.
    if (access(program, X_OK) != 0)
        return;
    std::optional<ChildProcess> started = ChildProcess::spawn(program, {"node", script});
    if (!started)
        return;
    if (m_process)
        m_process->detach();
    m_process = std::move(started);
}

void NodeService::end() {
    if (!m_process)
        return;
    m_process->terminate();
    m_process.reset();
}

std::optional<pid_t> NodeService::trackedPid() const {
    if (!m_process)
        return std::nullopt;
    return m_process->pid();
}

} // namespace kovra
