#pragma once

#include "platform/cups/Spooler.h"

#include <memory>
#include <string>

namespace kovra {

// A spooler printer whose page reaches the spooler only with its first byte.
// A CUPS document with no data fails in the scheduler ("No file in print
// request") and leaves a failed job behind; a page that never received a byte
// is therefore never sent: ending it answers a failure (nothing was printed)
// and the job, created by startDocument, is dropped when the document ends or
// the printer closes. Pages that do receive bytes go through unchanged.
//
// The page is started on the first write, so a spooler that refuses the page
// refuses that write; endPage then reports the failure.
class DeferredPagePrinter final : public SpoolerPrinter {
public:
    // The name is for the diagnostic line only.
    DeferredPagePrinter(std::unique_ptr<SpoolerPrinter> printer, std::string name);
    ~DeferredPagePrinter() override;
    DeferredPagePrinter(const DeferredPagePrinter&) = delete;
    DeferredPagePrinter& operator=(const DeferredPagePrinter&) = delete;

    SpoolerStatus startDocument(std::string_view title) override;
    SpoolerStatus startPage() override;
    using SpoolerPrinter::write;
    bool write(std::span<const std::uint8_t> bytes) override;
    SpoolerStatus endPage() override;
    SpoolerStatus endDocument() override;
    int lastJobId() const override;

private:
    enum class Stage { NoDocument, Document, PagePending, PageRefused, PageSent, PageDone };

    void reportEmptyPage();

    std::unique_ptr<SpoolerPrinter> m_printer;
    std::string m_name;
    Stage m_stage = Stage::NoDocument;
};

} // namespace kovra
