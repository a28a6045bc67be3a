#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kovra {

// The outcome of one spooler call: success, or the status number of the
// failure (a CUPS/IPP status value), which the user sees in the messages of
// the printing code.
class SpoolerStatus {
public:
    static SpoolerStatus success() { return SpoolerStatus(true, 0); }
    static SpoolerStatus failure(int code) { return SpoolerStatus(false, code); }

    bool ok() const { return m_ok; }
    int code() const { return m_code; }

private:
    SpoolerStatus(bool ok, int code) : m_ok(ok), m_code(code) {}
    bool m_ok;
    int m_code;
};

// An open spooler printer (the "printer handle" of the printing code). A RAW
// document is one print job holding one page: startDocument, startPage,
// write..., endPage, endDocument. A step out of that order fails. Destroying
// the object closes the printer; a page still in progress is then ended first,
// so what was written is printed, and a document without a page is dropped.
// A spooler may refuse to print a page that received no bytes at all: endPage
// then fails and the document is dropped like one without a page.
class SpoolerPrinter {
public:
    virtual ~SpoolerPrinter() = default;

    // Starts a RAW document (bytes passed through to the device unchanged).
    virtual SpoolerStatus startDocument(std::string_view title) = 0;
    virtual SpoolerStatus startPage() = 0;
    // True when the bytes were accepted; a write outside a started page is
    // refused.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    bool write(std::string_view bytes) {
        return write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    virtual SpoolerStatus endPage() = 0;
    virtual SpoolerStatus endDocument() = 0;
    // The spooler's number for the job of the document ended last, to follow
    // it to the paper (PrinterQueues::jobProgress); 0 when that document sent
    // nothing, no document has ended yet, or the spooler does not number jobs.
    virtual int lastJobId() const { return 0; }
};

// The print spooler: opens printers by their queue name.
class Spooler {
public:
    // The title of every document the till prints. The UI process cancels
    // the unfinished jobs of a dead page process by this title, so there is
    // no other spelling of it.
    static constexpr std::string_view documentTitle = "My Document";

    virtual ~Spooler() = default;

    // The printer of that name (UTF-8), or null when it cannot be opened.
    virtual std::unique_ptr<SpoolerPrinter> open(std::string_view printerName) = 0;
};

} // namespace kovra
