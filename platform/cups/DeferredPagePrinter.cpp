#include "platform/cups/DeferredPagePrinter.h"

#include "platform/system/Diagnostics.h"

#include <cups/ipp.h>

namespace kovra {

namespace {

// What the scheduler answers for an operation the job's state does not allow,
// as the CUPS printer does for steps out of order.
SpoolerStatus notPossible() {
    return SpoolerStatus::failure(IPP_STATUS_ERROR_NOT_POSSIBLE);
}

} // namespace

DeferredPagePrinter::DeferredPagePrinter(std::unique_ptr<SpoolerPrinter> printer, std::string name)
    : m_printer(std::move(printer)), m_name(std::move(name)) {}

DeferredPagePrinter::~DeferredPagePrinter() {
    // Closing drops a document without a page (the CUPS job is cancelled).
    if (m_stage == Stage::PagePending)
        reportEmptyPage();
}

SpoolerStatus DeferredPagePrinter::startDocument(std::string_view title) {
    if (m_stage != Stage::NoDocument)
        return m_printer->startDocument(title); // refused by the spooler as out of order
    const SpoolerStatus status = m_printer->startDocument(title);
    if (status.ok())
        m_stage = Stage::Document;
    return status;
}

SpoolerStatus DeferredPagePrinter::startPage() {
    if (m_stage != Stage::Document)
        return notPossible();
    m_stage = Stage::PagePending;
    return SpoolerStatus::success();
}

bool DeferredPagePrinter::write(std::span<const std::uint8_t> bytes) {
    if (m_stage == Stage::PagePending && !bytes.empty())
        m_stage = m_printer->startPage().ok() ? Stage::PageSent : Stage::PageRefused;
    switch (m_stage) {
    case Stage::PagePending:
        return true; // no bytes: nothing to send yet
    case Stage::PageSent:
        return m_printer->write(bytes);
    case Stage::PageRefused:
        return false;
    default:
        return m_printer->write(bytes); // outside a page: the spooler decides
    }
}

SpoolerStatus DeferredPagePrinter::endPage() {
    switch (m_stage) {
    case Stage::PageSent:
        m_stage = Stage::PageDone;
        return m_printer->endPage();
    case Stage::PagePending:
        reportEmptyPage();
        m_stage = Stage::PageDone;
        return notPossible();
    case Stage::PageRefused:
        m_stage = Stage::PageDone;
        return notPossible();
    default:
        return notPossible();
    }
}

SpoolerStatus DeferredPagePrinter::endDocument() {
    if (m_stage == Stage::PagePending)
        reportEmptyPage();
    m_stage = Stage::NoDocument;
    return m_printer->endDocument();
}

int DeferredPagePrinter::lastJobId() const {
    return m_printer->lastJobId();
}

void DeferredPagePrinter::reportEmptyPage() {
    diagnostic("spooler", "nothing was written to the document on " + m_name + ": its job is cancelled");
}

} // namespace kovra
