#pragma once

#include "platform/cups/Spooler.h"

#include <cups/cups.h>
#include <string>

namespace kovra {

// One CUPS destination opened for RAW printing over a connection of its own.
// The document is one CUPS job: startDocument creates the job, startPage
// starts its only document (streamed as it is written), endPage sends the
// document's end, which lets the job print, and endDocument closes the job
// (cancelling it when no page was ever started, as nothing was printed).
class CupsPrinter final : public SpoolerPrinter {
public:
    // Takes ownership of the connection and destination.
    CupsPrinter(http_t* connection, cups_dest_t* destination, cups_dinfo_t* information);
    ~CupsPrinter() override;
    CupsPrinter(const CupsPrinter&) = delete;
    CupsPrinter& operator=(const CupsPrinter&) = delete;

    SpoolerStatus startDocument(std::string_view title) override;
    SpoolerStatus startPage() override;
    using SpoolerPrinter::write;
    bool write(std::span<const std::uint8_t> bytes) override;
    SpoolerStatus endPage() override;
    SpoolerStatus endDocument() override;
    int lastJobId() const override;

private:
    enum class Stage { Idle, JobCreated, PageInProgress, PageDone };

    SpoolerStatus finishPage();

    http_t* m_connection;
    cups_dest_t* m_destination;
    cups_dinfo_t* m_information;
    Stage m_stage = Stage::Idle;
    int m_jobId = 0;
    int m_lastJobId = 0;
    std::string m_title;
};

} // namespace kovra
