#include "till/network-printers/NetworkTaskLinks.h"

namespace kovra {

PrintTaskStatus::Code NetworkTaskLinks::openTaskLink(const std::string& address) {
    return m_links.openTaskLink(address);
}

PrintTaskStatus::Code NetworkTaskLinks::sendOnTaskLink(const std::string& address, std::string_view bytes) {
    return m_links.sendOnTaskLink(address, bytes);
}

} // namespace kovra
