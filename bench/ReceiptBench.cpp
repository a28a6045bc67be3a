// A typical receipt as the page prints it: one printTask call with a
// 28-line document (Chinese dish names, sizes, bold, alignment, a feed and a
// cut) through the function table to a spooler printer, down to the bytes the
// printer receives. The floor is copying those bytes once.
#include "bench/BenchDevices.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using kovra::bench::BenchDevices;

const std::string& receiptDocument() {
    static const std::string document = kovra::bench::readFile(KOVRA_BENCH_DIR "/receipt-document.json");
    return document;
}

BenchDevices& devices() {
    static const auto shared = [] {
        kovra::bench::enterProfileFolder();
        return std::make_unique<BenchDevices>();
    }();
    return *shared;
}

// The bytes of one receipt, printed once, so that the floor copies what the
// project produces.
const std::string& receiptBytes() {
    static const std::string bytes = [] {
        devices().call("printTask", {kovra::bench::text(receiptDocument())});
        return devices().spooler.lastWrite();
    }();
    return bytes;
}

void receiptDocumentToBytes(benchmark::State& state) {
    BenchDevices& bench = devices();
    const std::string& document = receiptDocument();
    for (auto _ : state) {
        // The page edge hands over a fresh UTF-8 copy of the string each call.
        bench.call("printTask", {kovra::bench::text(document)});
        benchmark::DoNotOptimize(bench.spooler.lastWrite().data());
    }
    state.counters["bytes"] = static_cast<double>(bench.spooler.lastWrite().size());
}
BENCHMARK(receiptDocumentToBytes);

void receiptBytesMemcpy(benchmark::State& state) {
    const std::string& bytes = receiptBytes();
    std::string copy(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(receiptBytesMemcpy);

} // namespace

int main(int argc, char** argv) {
    // --write-bytes FILE: the bytes of one receipt, for a reader to compare
    // with what the peer encodes.
    if (argc == 3 && std::strcmp(argv[1], "--write-bytes") == 0) {
        return kovra::bench::writeFile(argv[2], receiptBytes()) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
