// The page's printer search (getIPPrinterList) over the machine's real
// interfaces and network, timed once. scripts/bench.sh runs it inside a
// network namespace of its own, where every address but the printers' is
// silent; run anywhere else it would probe real networks.
//
//   kovra_bench_discovery --printer 10.77.0.23 --printer 10.77.0.200
//       listens as those printers, searches, prints "seconds S" and
//       "found A B ...".
//   kovra_bench_discovery --serve --printer ...
//       only listens, until its standard input ends (for another scanner).
#include "bench/BenchDevices.h"
#include "bench/PrinterListener.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using kovra::bench::PrinterListener;

int usage() {
    std::fprintf(stderr, "usage: kovra_bench_discovery [--serve] --printer ADDRESS [--printer ADDRESS]...\n");
    return 2;
}

void waitForEndOfInput() {
    char buffer[256];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
}

int search() {
    kovra::bench::BenchDevices bench;
    const auto started = std::chrono::steady_clock::now();
    const kovra::DeviceResult found = bench.call("getIPPrinterList", {});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf("seconds %.6f\nfound", took.count());
    if (const auto* addresses = std::get_if<kovra::DeviceResult::Strings>(&found.value()))
        for (const std::string& address : *addresses)
            std::printf(" %s", address.c_str());
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool serveOnly = false;
    std::vector<std::unique_ptr<PrinterListener>> printers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--serve") == 0) {
            serveOnly = true;
        } else if (std::strcmp(argv[i], "--printer") == 0 && i + 1 < argc) {
            printers.push_back(std::make_unique<PrinterListener>(argv[++i]));
            if (!printers.back()->ok()) {
                std::fprintf(stderr, "bench: %s\n", printers.back()->error().c_str());
                return 1;
            }
        } else {
            return usage();
        }
    }
    if (printers.empty())
        return usage();
    if (!serveOnly)
        return search();
    std::printf("listening\n");
    std::fflush(stdout);
    waitForEndOfInput();
    return 0;
}
