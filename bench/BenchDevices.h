#pragma once

#include "platform/cups/Spooler.h"
#include "platform/dialogs/FileChooser.h"
#include "platform/dialogs/MessageBox.h"
#include "platform/serial/SerialPorts.h"
#include "platform/x11/WindowManager.h"
#include "till/bridge/DeviceArguments.h"
#include "till/bridge/DeviceResult.h"
#include "till/bridge/TillDevices.h"
#include "till/print-tasks/PrintJournalSetup.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::bench {

// A spooler whose printers keep only the bytes of the last write: a bench
// prints thousands of documents and must neither grow nor reach a scheduler.
class LastWriteSpooler final : public Spooler {
public:
    std::unique_ptr<SpoolerPrinter> open(std::string_view printerName) override;

    const std::string& lastWrite() const { return m_lastWrite; }
    std::size_t writes() const { return m_writes; }

private:
    class Printer;
    std::string m_lastWrite;
    std::size_t m_writes = 0;
};

// The desktop services a print path never uses, answering like an empty
// desktop so that a stray call cannot block a run.
class EmptyDesktop final : public MessageBox, public FileChooser, public WindowManager, public SerialPorts {
public:
    MessageBoxAnswer show(std::string_view caption, std::string_view text, MessageBoxButtons) override;
    std::optional<std::string> chooseExistingFile(const FileFilter&) override { return std::nullopt; }
    bool windowExists(std::string_view) override { return false; }
    bool minimizeWindow(std::string_view) override { return false; }
    bool closeWindow(std::string_view) override { return false; }
    bool maximizeWindow(std::string_view) override { return false; }
    int monitorCount() override { return 1; }
    std::vector<std::string> list() override { return {}; }
    std::unique_ptr<SerialPort> open(std::string_view) override { return nullptr; }
};

// The web process's devices as the page reaches them, over the spooler
// above and the system's real network: the bench calls the native functions
// through their rows of the function table, exactly as a page call does.
class BenchDevices {
public:
    // The print journal as a till in the current folder keeps it, unless
    // given.
    explicit BenchDevices(PrintJournalSetup journal = PrintJournalSetup::load());

    DeviceResult call(std::string_view name, std::vector<JsArgument> arguments);

    LastWriteSpooler spooler;
    EmptyDesktop desktop;
    TillDevices devices;
};

JsArgument text(std::string value);

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

// Writes `bytes` to `path` whole; false on any failure.
bool writeFile(const std::string& path, const std::string& bytes);

// Moves the process into a fresh temporary folder holding the bundled printer
// profiles in dev/, where the printing code looks for them, so that a bench
// reads the same model files a till does and never the caller's. The folder
// is removed when the process exits.
void enterProfileFolder();

} // namespace kovra::bench
