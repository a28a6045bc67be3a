#pragma once

#include "platform/serial/SerialPort.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kovra {

// The machine's serial ports. A port is named by its device name under /dev,
// without the "/dev/" ("ttyS0", "ttyUSB0", "pts/3").
class SerialPorts {
public:
    virtual ~SerialPorts() = default;

    // The ports that have hardware behind them, in a stable order.
    virtual std::vector<std::string> list() = 0;
    // Opens the port for this program alone, set up for a customer display
    // (2400 baud, 8N1, raw, no flow control, DTR and RTS off). Null when the
    // name is not a device under /dev, the port does not exist, is no serial
    // line, or another program holds it.
    virtual std::unique_ptr<SerialPort> open(std::string_view name) = 0;
};

} // namespace kovra
