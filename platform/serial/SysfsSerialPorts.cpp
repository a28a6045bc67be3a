/*
 * Finds the serial ports that have hardware behind them by walking the tty class directory, and
 * opens a port by name. list() keeps the entries that hasHardware() accepts and sorts them in
 * natural order. The check goes from cheap to costly: driver link, then "type" attribute, then,
 * for one driver, a query to the device itself. open() checks just the form of the name, so it may
 * be given ports that list() leaves out, such as "pts/3".
 */
#include "platform/serial/SysfsSerialPorts.h"

#include "platform/serial/TermiosSerialPort.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/serial.h>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kovra {

namespace {

namespace fs = std::filesystem;

// PORT_UNKNOWN of the serial core: a slot reserved for a UART that was not found.
constexpr int portUnknown = 0;

std::optional<int> portTypeAttribute(const fs::path& ttyDirectory) {
    std::ifstream in(ttyDirectory / "type");
    int type = 0;
    if (in >> type)
        return type;
    return std::nullopt;
}

// Kernels without the sysfs "type" attribute: ask the port itself.
std::optional<int> portTypeOfDevice(const std::string& devicePath) {
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the line
    // from becoming this process's controlling terminal.
    const int fd = ::open(devicePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    serial_struct serial{};
    const bool known = ioctl(fd, TIOCGSERIAL, &serial) == 0;
    ::close(fd);
    if (!known)
        return std::nullopt;
    return serial.type;
}

// "ttyS2" before "ttyS10": digits compare as numbers.
bool naturalLess(const std::string& a, const std::string& b) {
    // For "ttyS2" and "ttyS10" the letters match one by one, then the runs "2" and "10" are
    // compared: one digit against two, so "ttyS2" comes first.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA])))
                ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB])))
                ++endB;
            const std::string numberA = a.substr(i, endA - i);
            const std::string numberB = b.substr(j, endB - j);
            // With leading zeros gone, the longer run is the larger number, so no conversion can
            // overflow. A run of zeros finds no other digit; std::min then caps the position at
            // the size, giving an empty string instead of an exception from substr.
            const auto trimmedA = numberA.substr(std::min(numberA.find_first_not_of('0'), numberA.size()));
            const auto trimmedB = numberB.substr(std::min(numberB.find_first_not_of('0'), numberB.size()));
            if (trimmedA.size() != trimmedB.size())
                return trimmedA.size() < trimmedB.size();
            if (trimmedA != trimmedB)
                return trimmedA < trimmedB;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name is used up here, and the one with less left goes first: "ttyS" before "ttyS0".
    // Equal names give false, as std::sort requires.
    return a.size() - i < b.size() - j;
}

} // namespace

SysfsSerialPorts::SysfsSerialPorts(std::string ttyClassDirectory, std::string deviceDirectory)
    : m_ttyClassDirectory(std::move(ttyClassDirectory)), m_deviceDirectory(std::move(deviceDirectory)) {}

std::vector<std::string> SysfsSerialPorts::list() {
    std::vector<std::string> names;
    std::error_code error;
    // When the directory cannot be opened, the error code overload yields an end iterator and the
    // list stays empty.
    for (const fs::directory_entry& entry : fs::directory_iterator(m_ttyClassDirectory, error)) {
        const std::string name = entry.path().filename().string();
        if (hasHardware(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

bool SysfsSerialPorts::hasHardware(const std::string& name) const {
    const fs::path ttyDirectory = fs::path(m_ttyClassDirectory) / name;
    std::error_code error;
    // Virtual terminals, pseudo-terminals and the console have no driver of a device.
    const fs::path driver = fs::read_symlink(ttyDirectory / "device" / "driver", error);
    if (error)
        return false;
    if (const std::optional<int> type = portTypeAttribute(ttyDirectory))
        return *type != portUnknown;
    // Without the attribute, only this driver's ports are opened and asked; one that cannot be
    // opened or queried counts as absent. Ports of other drivers count as present.
    if (driver.filename() == "serial8250") {
        const std::optional<int> type = portTypeOfDevice(m_deviceDirectory + "/" + name);
        return type && *type != portUnknown;
    }
    return true;
}

// Inner slashes are allowed, for "pts/3". A ".." is refused anywhere, even inside a longer name,
// and a null character would cut the path short in system calls.
bool SysfsSerialPorts::isDeviceName(std::string_view name) {
    return !name.empty() && name.front() != '/' && name.find("..") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::unique_ptr<SerialPort> SysfsSerialPorts::open(std::string_view name) {
    if (!isDeviceName(name))
        return nullptr;
    return TermiosSerialPort::open(m_deviceDirectory + "/" + std::string(name));
}

} // namespace kovra
