/*
 * Streams raw documents to a printer, one CUPS job at a time, over a connection that the object
 * owns. The stage decides which call is allowed: it runs from Idle through JobCreated,
 * PageInProgress and PageDone back to Idle, and a call at the wrong stage is refused without
 * reaching the server. The job's id ties the steps together and is kept apart as the last job's id
 * once the document is closed.
 */
#include "platform/cups/CupsPrinter.h"

#include "platform/system/Diagnostics.h"

namespace kovra {

namespace {

// Codes below 0x0300 are the successful ones, so 0x0002 (some attributes conflicted) passes and a
// client error (0x0400 and up) fails.
bool succeeded(ipp_status_t status) {
    return status < IPP_STATUS_REDIRECTION_OTHER_SITE;
}

// A step taken out of order is refused the way the server refuses an
// operation that the job's state does not allow.
SpoolerStatus outOfOrder() {
    return SpoolerStatus::failure(IPP_STATUS_ERROR_NOT_POSSIBLE);
}

SpoolerStatus statusOf(ipp_status_t status) {
    return succeeded(status) ? SpoolerStatus::success() : SpoolerStatus::failure(status);
}

} // namespace

CupsPrinter::CupsPrinter(http_t* connection, cups_dest_t* destination, cups_dinfo_t* information)
    : m_connection(connection), m_destination(destination), m_information(information) {}

CupsPrinter::~CupsPrinter() {
    // The job must be closed while the connection is still open. On Idle this is refused, and the
    // refusal is ignored.
    endDocument();
    cupsFreeDestInfo(m_information);
    cupsFreeDests(1, m_destination);
    httpClose(m_connection);
}

SpoolerStatus CupsPrinter::startDocument(std::string_view title) {
    if (m_stage != Stage::Idle)
        return outOfOrder();
    m_title = std::string(title);
    const ipp_status_t status =
        cupsCreateDestJob(m_connection, m_destination, m_information, &m_jobId, m_title.c_str(), 0, nullptr);
    if (!succeeded(status)) {
        diagnostic("spooler", std::string("cannot create a job on ") + m_destination->name + ": " +
                                  cupsLastErrorString());
        return SpoolerStatus::failure(status);
    }
    // Set after the server agreed: a failed creation leaves the stage Idle, so startDocument can
    // be called again.
    m_stage = Stage::JobCreated;
    return SpoolerStatus::success();
}

SpoolerStatus CupsPrinter::startPage() {
    if (m_stage != Stage::JobCreated)
        return outOfOrder();
    // The closing 1 marks the job's last document. If the start fails, the stage stays JobCreated
    // and endDocument cancels the job.
    const http_status_t status = cupsStartDestDocument(m_connection, m_destination, m_information, m_jobId,
                                                       m_title.c_str(), CUPS_FORMAT_RAW, 0, nullptr, 1);
    if (status != HTTP_STATUS_CONTINUE) {
        diagnostic("spooler", std::string("cannot start the document of job ") + std::to_string(m_jobId) +
                                  ": " + cupsLastErrorString());
        return SpoolerStatus::failure(cupsLastError());
    }
    m_stage = Stage::PageInProgress;
    return SpoolerStatus::success();
}

bool CupsPrinter::write(std::span<const std::uint8_t> bytes) {
    if (m_stage != Stage::PageInProgress)
        return false;
    // A write of no bytes would end the chunked request, and with it the
    // document, before the page is over.
    if (bytes.empty())
        return true;
    return cupsWriteRequestData(m_connection, reinterpret_cast<const char*>(bytes.data()), bytes.size()) ==
           HTTP_STATUS_CONTINUE;
}

SpoolerStatus CupsPrinter::finishPage() {
    // Moved on before the result is known, so that endDocument or the destructor does not finish a
    // failed document a second time.
    m_stage = Stage::PageDone;
    const ipp_status_t status = cupsFinishDestDocument(m_connection, m_destination, m_information);
    if (!succeeded(status))
        diagnostic("spooler",
                   std::string("job ") + std::to_string(m_jobId) + " failed: " + cupsLastErrorString());
    return statusOf(status);
}

SpoolerStatus CupsPrinter::endPage() {
    if (m_stage != Stage::PageInProgress)
        return outOfOrder();
    return finishPage();
}

// A page still open is finished first, and its result is the one returned. A failed finish still
// records the job's id; a cancelled job records 0.
SpoolerStatus CupsPrinter::endDocument() {
    SpoolerStatus status = SpoolerStatus::success();
    switch (m_stage) {
    case Stage::Idle:
        return outOfOrder();
    case Stage::JobCreated:
        // The job never received a document: nothing to print.
        cupsCancelDestJob(m_connection, m_destination, m_jobId);
        m_lastJobId = 0;
        break;
    case Stage::PageInProgress:
        status = finishPage();
        m_lastJobId = m_jobId;
        break;
    case Stage::PageDone:
        m_lastJobId = m_jobId;
        break;
    }
    m_stage = Stage::Idle;
    m_jobId = 0;
    return status;
}

int CupsPrinter::lastJobId() const {
    return m_lastJobId;
}

} // namespace kovra
