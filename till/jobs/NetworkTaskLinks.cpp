/*
 * Adapts the task link table to print tasks, converting addresses to UTF-8 and table results to
 * task status codes.
 */
#include "till/jobs/NetworkTaskLinks.h"

#include "platform/Codepage.h"

namespace kovra {

int NetworkTaskLinks::openTaskLink(const std::u16string& address) {
    return m_links.openTaskLink(Codepage::utf16ToUtf8(address)) == TaskLinkTable::linkReady ? Ready
                                                                                            : NoAnswer;
}

int NetworkTaskLinks::sendOnTaskLink(const std::u16string& address, std::string_view bytes) {
    // Any result but linkReady counts as a failed send, whatever its cause.
    return m_links.sendOnTaskLink(Codepage::utf16ToUtf8(address), bytes) == TaskLinkTable::linkReady
               ? Sent
               : SendFailed;
}

} // namespace kovra
