#pragma once

#include "platform/serial/SerialPorts.h"

#include <string>

namespace kovra {

// The serial ports as the kernel's tty class in sysfs lists them: devices
// with a driver bound, less the ports a UART driver reserves for hardware that
// is not there.
class SysfsSerialPorts final : public SerialPorts {
public:
    // Other roots than the system's are for tests.
    explicit SysfsSerialPorts(std::string ttyClassDirectory = "/sys/class/tty",
                              std::string deviceDirectory = "/dev");

    std::vector<std::string> list() override;
    std::unique_ptr<SerialPort> open(std::string_view name) override;

    // A name of a device under /dev: not empty, not absolute, no "..".
    static bool isDeviceName(std::string_view name);

private:
    bool hasHardware(const std::string& name) const;

    std::string m_ttyClassDirectory;
    std::string m_deviceDirectory;
};

} // namespace kovra
