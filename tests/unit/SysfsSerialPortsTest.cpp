/*
 * Builds a small tty class tree in a temporary folder and lets SysfsSerialPorts list it, so the
 * result does not depend on the machine's own ports. The tree has to be filled before list() is
 * called. A separate table checks which port names count as names inside the device directory,
 * without touching any files.
 */
#include "platform/serial/SysfsSerialPorts.h"

#include "tests/fixtures/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kovra {
namespace {

namespace fs = std::filesystem;

// A tty class directory as the kernel lays it out: each port's "device" with
// its "driver" link, and the serial core's "type" attribute.
class FakeTtyClass {
public:
    FakeTtyClass() { fs::create_directories(root() / "drivers"); }

    // An empty driver leaves out the driver link, and a null type leaves out the type file. These
    // are two different cases for the listing: without a driver the port is dropped, without a
    // type the driver decides.
    void port(const std::string& name, const std::string& driver, const char* type = nullptr) {
        fs::create_directories(root() / name / "device");
        if (!driver.empty()) {
            fs::create_directories(root() / "drivers" / driver);
            fs::create_directory_symlink(root() / "drivers" / driver, root() / name / "device" / "driver");
        }
        if (type)
            m_folder.write("tty/" + name + "/type", std::string(type) + "\n");
    }
    // Without a "device" entry there is no hardware behind the name, so it must not be listed. The
    // "drivers" folder beside the ports is such an entry as well.
    void virtualTerminal(const std::string& name) { fs::create_directories(root() / name); }

    std::string ttyClass() const { return root().string(); }
    std::string deviceDirectory() const { return m_folder.file("dev"); }

private:
    fs::path root() const { return fs::path(m_folder.path()) / "tty"; }
    test::TemporaryDirectory m_folder;
};

TEST(SysfsSerialPortsTest, ListsPortsWithHardwareInNaturalOrder) {
    FakeTtyClass tty;
    tty.port("ttyS10", "port", "4");
    tty.port("ttyS2", "port", "4");
    tty.port("ttyS0", "port", "4");
    tty.port("ttyS1", "port", "0");  // a UART slot with nothing in it
    tty.port("ttyS3", "serial8250"); // old kernel: no type attribute, no device to ask
    tty.port("ttyUSB0", "ftdi_sio");
    tty.port("ttyACM0", ""); // device without a driver bound
    tty.virtualTerminal("tty0");
    tty.virtualTerminal("console");
    tty.virtualTerminal("ptmx");

    SysfsSerialPorts ports(tty.ttyClass(), tty.deviceDirectory());
    // Numbers are compared as numbers: ttyS2 comes before ttyS10, which plain string order would
    // reverse. ttyUSB0 has no type file either, yet unlike ttyS3 it stays, because its driver is
    // not serial8250.
    EXPECT_EQ(ports.list(), (std::vector<std::string>{"ttyS0", "ttyS2", "ttyS10", "ttyUSB0"}));
}

TEST(SysfsSerialPortsTest, NoTtyClassMeansNoPorts) {
    SysfsSerialPorts ports("/nonexistent/tty", "/nonexistent/dev");
    EXPECT_TRUE(ports.list().empty());
}

TEST(SysfsSerialPortsTest, PortNamesStayInsideTheDeviceDirectory) {
    const struct {
        const char* name;
        bool allowed;
    } cases[] = {
        {"ttyS0", true},       {"ttyUSB0", true},        {"pts/3", true},          {"", false},
        {"/dev/ttyS0", false}, {"../etc/passwd", false}, {"pts/../../etc", false}, {"..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SysfsSerialPorts::isDeviceName(c.name), c.allowed) << c.name;
    // The length 8 is given explicitly so that the NUL and the "/x" behind it reach the check; as
    // a plain C string the name would end at ttyS0 and be allowed.
    EXPECT_FALSE(SysfsSerialPorts::isDeviceName(std::string_view("ttyS0\0/x", 8)));
}

} // namespace
} // namespace kovra
