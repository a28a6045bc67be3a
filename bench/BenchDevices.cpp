/*
 * Runs the till's native functions inside a bench process, without a real print scheduler or
 * desktop. A call finds its row in the function table by name and runs it on devices wired to a
 * spooler that keeps its last write and to a desktop that answers at once. The rest prepares
 * files: whole-file helpers and a temporary folder with the printer profiles, which becomes the
 * current folder and so has to be entered before the devices that read it are built.
 */
#include "bench/BenchDevices.h"

#include "till/bridge/FunctionTable.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace kovra::bench {

// Refers back to the spooler that opened it and keeps no bytes itself, so the spooler has to
// outlive it.
class LastWriteSpooler::Printer final : public SpoolerPrinter {
public:
    explicit Printer(LastWriteSpooler& spooler) : m_spooler(spooler) {}

    SpoolerStatus startDocument(std::string_view) override { return SpoolerStatus::success(); }
    SpoolerStatus startPage() override { return SpoolerStatus::success(); }
    bool write(std::span<const std::uint8_t> bytes) override {
        // Replaces the earlier bytes rather than appending: after writes of 300 and then 200
        // bytes, the spooler holds the 200 and a count of 2.
        m_spooler.m_lastWrite.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        ++m_spooler.m_writes;
        return true;
    }
    SpoolerStatus endPage() override { return SpoolerStatus::success(); }
    SpoolerStatus endDocument() override { return SpoolerStatus::success(); }

private:
    LastWriteSpooler& m_spooler;
};

std::unique_ptr<SpoolerPrinter> LastWriteSpooler::open(std::string_view) {
    return std::make_unique<Printer>(*this);
}

MessageBoxAnswer EmptyDesktop::show(std::string_view caption, std::string_view text, MessageBoxButtons) {
    // A message box in a bench means the path went wrong: say so, go on.
    std::fprintf(stderr, "bench: message box [%.*s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    return MessageBoxAnswer::Ok;
}

// The spooler and the desktop are declared before the devices, so both exist when they are handed
// over here and are destroyed after the devices.
BenchDevices::BenchDevices(PrintJournalSetup journal)
    : devices(PlatformServices{.messageBox = desktop,
                               .fileChooser = desktop,
                               .spooler = spooler,
                               .windowManager = desktop,
                               .serialPorts = desktop},
              std::move(journal)) {}

DeviceResult BenchDevices::call(std::string_view name, std::vector<JsArgument> arguments) {
    for (const FunctionRow& row : functionTable())
        if (row.name == name)
            return callDeviceFunction(row, devices, DeviceArguments(std::move(arguments)));
    std::fprintf(stderr, "bench: no native function %.*s\n", static_cast<int>(name.size()), name.data());
    return DeviceResult::notHandled();
}

JsArgument text(std::string value) {
    return JsArgument{std::move(value)};
}

bool writeFile(const std::string& path, const std::string& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The close comes first in the expression so that it also runs after a short write. It flushes
    // the buffer, so a full disk may show only here.
    return std::fclose(out) == 0 && written;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

} // namespace kovra::bench

namespace kovra::bench {

void enterProfileFolder() {
    namespace fs = std::filesystem;
    // Static because mkdtemp fills in the name in place and the exit handler, which captures
    // nothing, reads it later. A second call would find no X's left to replace and end the
    // process.
    static char folder[] = "/tmp/kovra-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("bench: mkdtemp");
        std::exit(1);
    }
    fs::create_directory(fs::path(folder) / "dev");
    // Dated an hour back, as a till's installed profiles are: the till keeps
    // a parsed profile only once its file has not been written for a while.
    const auto installed = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : fs::directory_iterator(fs::path(KOVRA_SOURCE_DIR) / "till/resources/dev")) {
        const fs::path copy = fs::path(folder) / "dev" / entry.path().filename();
        fs::copy_file(entry.path(), copy);
        // Dated after the copy, since copying creates a file with the present time.
        fs::last_write_time(copy, installed);
    }
    fs::current_path(folder);
    // Registered before the devices that read the folder are made, so it
    // goes only after they have gone.
    std::atexit([] {
        // Taking an error code keeps remove_all from reporting a failure by an exception, which
        // would terminate the process if it left an exit handler.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    });
}

} // namespace kovra::bench
