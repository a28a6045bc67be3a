// A 576 x 1000 colour logo as the page prints it: printLogo with the PNG in
// Base64 through the function table to an open spooler printer, down to the
// raster bands the printer receives. The floor is what no implementation can
// skip: FreeImage decoding the PNG and dithering it (Floyd-Steinberg).
#include "bench/BenchDevices.h"
#include "bench/BenchLogo.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

using kovra::bench::BenchDevices;
using kovra::bench::text;

// The devices with printer "Counter" opened by the page, as a till does
// before it prints its logo.
BenchDevices& devicesWithOpenPrinter() {
    static const auto shared = [] {
        kovra::bench::enterProfileFolder();
        auto devices = std::make_unique<BenchDevices>();
        devices->call("openPrinter", {text("Counter")});
        return devices;
    }();
    return *shared;
}

void logoToRasterBands(benchmark::State& state) {
    BenchDevices& bench = devicesWithOpenPrinter();
    const std::string logo = kovra::bench::benchLogoBase64();
    for (auto _ : state) {
        // The page edge hands over a fresh UTF-8 copy of the string each call.
        bench.call("printLogo", {text("Counter"), text(logo)});
        benchmark::DoNotOptimize(bench.spooler.lastWrite().data());
    }
    state.counters["bytes"] = static_cast<double>(bench.spooler.lastWrite().size());
}
BENCHMARK(logoToRasterBands)->Unit(benchmark::kMillisecond);

void logoFreeImageDecodeAndDither(benchmark::State& state) {
    std::string png = kovra::bench::benchLogoPng();
    for (auto _ : state) {
        FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(png.data()), png.size());
        FIBITMAP* decoded = FreeImage_LoadFromMemory(FIF_PNG, memory, PNG_DEFAULT);
        FIBITMAP* dithered = FreeImage_Dither(decoded, FID_FS);
        benchmark::DoNotOptimize(FreeImage_GetBits(dithered));
        FreeImage_Unload(dithered);
        FreeImage_Unload(decoded);
        FreeImage_CloseMemory(memory);
    }
}
BENCHMARK(logoFreeImageDecodeAndDither)->Unit(benchmark::kMillisecond);

// The same for a 16-bit grey logo with alpha. FreeImage reads it as 16-bit
// RGBA; its own way to a dither is to cut that to 8 bits a channel and to
// compose it over white, which is the floor here.
void logoGreyAlpha16ToRasterBands(benchmark::State& state) {
    BenchDevices& bench = devicesWithOpenPrinter();
    const std::string logo = kovra::bench::benchGreyAlpha16LogoBase64();
    for (auto _ : state) {
        bench.call("printLogo", {text("Counter"), text(logo)});
        benchmark::DoNotOptimize(bench.spooler.lastWrite().data());
    }
    state.counters["bytes"] = static_cast<double>(bench.spooler.lastWrite().size());
}
BENCHMARK(logoGreyAlpha16ToRasterBands)->Unit(benchmark::kMillisecond);

void logoGreyAlpha16FreeImageDecodeCompositeAndDither(benchmark::State& state) {
    std::string png = kovra::bench::benchGreyAlpha16LogoPng();
    RGBQUAD white{255, 255, 255, 0};
    for (auto _ : state) {
        FIMEMORY* memory = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(png.data()), png.size());
        FIBITMAP* decoded = FreeImage_LoadFromMemory(FIF_PNG, memory, PNG_DEFAULT);
        FIBITMAP* eightBits = FreeImage_ConvertTo32Bits(decoded);
        FIBITMAP* onWhite = FreeImage_Composite(eightBits, FALSE, &white, nullptr);
        FIBITMAP* dithered = FreeImage_Dither(onWhite, FID_FS);
        benchmark::DoNotOptimize(FreeImage_GetBits(dithered));
        FreeImage_Unload(dithered);
        FreeImage_Unload(onWhite);
        FreeImage_Unload(eightBits);
        FreeImage_Unload(decoded);
        FreeImage_CloseMemory(memory);
    }
}
BENCHMARK(logoGreyAlpha16FreeImageDecodeCompositeAndDither)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // --write-png FILE: the logo, for the peer to print the same image.
    if (argc == 3 && std::strcmp(argv[1], "--write-png") == 0) {
        return kovra::bench::writeFile(argv[2], kovra::bench::benchLogoPng()) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
