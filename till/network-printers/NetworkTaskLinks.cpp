#include "till/network-printers/NetworkTaskLinks.h"

#include "platform/text/Codepage.h"

namespace kovra {

PrintTaskStatus::Code NetworkTaskLinks::openTaskLink(const std::u16string& address) {
    return m_links.openTaskLink(Codepage::utf16ToUtf8(address));
}

PrintTaskStatus::Code NetworkTaskLinks::sendOnTaskLink(const std::u16string& address,
                                                       std::string_view bytes) {
    return m_links.sendOnTaskLink(Codepage::utf16ToUtf8(address), bytes);
}

} // namespace kovra
