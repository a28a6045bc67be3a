#pragma once

#include <string>

namespace kovra {

// Where the bytes of one task go: the printer key whose profile and spooler
// printer are used, the network printer's address, and the channel kind.
struct TaskTarget {
    // printerType values; other types render but send nothing.
    static constexpr int spoolerPrinter = 2;
    static constexpr int networkPrinter = 3;

    std::string key;
    std::string address;
    int printerType = 0;
};

} // namespace kovra
