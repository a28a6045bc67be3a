// The serial port service on real terminals: pseudo-terminals whose slave
// side ("pts/N" under /dev) plays the port and whose master side the device.
#include "platform/serial/SysfsSerialPorts.h"
#include "platform/serial/TermiosSerialPort.h"
#include "till/peripherals/SerialPortService.h"

#include "tests/fixtures/Hex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace kovra {
namespace {

using test::hex;

// The device end of a serial line.
class PseudoTerminal {
public:
    // ptsname() gives "/dev/pts/N"; cutting off the five characters of "/dev/" leaves the "pts/N"
    // that open() on the service takes. If a step fails the name stays empty, which is what
    // ready() tests; a master opened by then is still closed by the destructor.
    PseudoTerminal() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0)
            m_name = std::string(ptsname(m_master)).substr(std::string("/dev/").size());
    }
    ~PseudoTerminal() { closeMaster(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ready() const { return !m_name.empty(); }
    // "pts/N": the port name the page would pass.
    const std::string& name() const { return m_name; }
    int master() const { return m_master; }
    void closeMaster() {
        // Closing the master early hangs up the line. Setting the descriptor to -1 keeps the
        // destructor from closing the same number again, which might belong to another file by
        // then.
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    // Everything the port sent until nothing more arrives for a moment.
    std::string received() {
        std::string bytes;
        for (;;) {
            // A frame may come in several reads, so bytes are gathered until 200 ms pass in
            // silence. A call therefore costs at least that long when the line stays open, and
            // gives an empty string if nothing was sent.
            pollfd readable{m_master, POLLIN, 0};
            if (poll(&readable, 1, 200) <= 0)
                return bytes;
            char buffer[256];
            const ssize_t count = ::read(m_master, buffer, sizeof buffer);
            if (count <= 0)
                return bytes;
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
    }

private:
    int m_master = -1;
    std::string m_name;
};

class SerialPortTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running on a terminal without a name.
    void SetUp() override {
        ASSERT_TRUE(display.ready());
        ASSERT_TRUE(other.ready());
    }

    PseudoTerminal display;
    PseudoTerminal other;
    SysfsSerialPorts ports;
    SerialPortService service{ports};
};

TEST_F(SerialPortTest, SendsDisplayFramesByteForByte) {
    // The lamp goes out as its low byte, so 0x131 is sent as 31. An empty text leaves the closing
    // 0D right after the header. Text is sent in GBK: the two Chinese characters become BA CF BC
    // C6, and the Korean one, which GBK lacks, becomes 3F, a question mark.
    const struct {
        std::int32_t lamp;
        std::string text;
        const char* bytes;
    } cases[] = {
        {0x31, "12.50", "1B 73 31 1B 51 41 31 32 2E 35 30 0D"},
        {0x131, "", "1B 73 31 1B 51 41 0D"},
        {0, "8", "1B 73 00 1B 51 41 38 0D"},
        {0x32, "合计한", "1B 73 32 1B 51 41 BA CF BC C6 3F 0D"},
    };
    ASSERT_TRUE(service.open(display.name()));
    for (const auto& c : cases) {
        EXPECT_TRUE(service.sendDisplayText(c.lamp, c.text));
        EXPECT_EQ(hex(display.received()), c.bytes);
    }
}

TEST_F(SerialPortTest, SetsUpTheLineForTheDisplay) {
    ASSERT_TRUE(service.open(display.name()));
    // On a pseudo-terminal the master reads the slave's settings.
    termios line{};
    ASSERT_EQ(tcgetattr(display.master(), &line), 0);
    EXPECT_EQ(cfgetospeed(&line), B2400);
    EXPECT_EQ(cfgetispeed(&line), B2400);
    // CSIZE is a mask over several bits, so the size is compared as a value rather than tested as
    // a flag.
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // With IXON the bytes 11 and 13 would be taken as flow control, and ICRNL would turn a
    // received 0D into 0A.
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    // ICANON would hold back a status byte until a line end that never comes; ECHO would send the
    // device's own bytes back to it.
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
}

TEST_F(SerialPortTest, APortHeldByThisOrAnotherProgramIsRefused) {
    const std::string path = "/dev/" + display.name();
    {
        auto first = TermiosSerialPort::open(path);
        ASSERT_TRUE(first);
        EXPECT_FALSE(TermiosSerialPort::open(path)) << "held by a port of ours";
    }
    // The port returned here is a temporary, closed at the end of the statement, so the path is
    // free for the next steps.
    EXPECT_TRUE(TermiosSerialPort::open(path)) << "free again once closed";

    // Another program in exclusive mode (privileged openers pass TIOCEXCL,
    // so the port must notice it was set).
    const int exclusive = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(exclusive, 0);
    ASSERT_EQ(ioctl(exclusive, TIOCEXCL), 0);
    EXPECT_FALSE(TermiosSerialPort::open(path));
    // Exclusive mode is lifted first, so that the refusal below can come from the lock alone.
    ioctl(exclusive, TIOCNXCL);

    // Another program with a lock on it.
    ASSERT_EQ(flock(exclusive, LOCK_EX), 0);
    // flock() locks belong to the open file description, so a second open within this process
    // meets the lock just as another program's would.
    EXPECT_FALSE(TermiosSerialPort::open(path));
    ::close(exclusive);
    EXPECT_TRUE(TermiosSerialPort::open(path));
}

TEST_F(SerialPortTest, OpeningAnotherPortReleasesTheFirst) {
    ASSERT_TRUE(service.open(display.name()));
    ASSERT_TRUE(service.open(other.name()));
    // Opening the path directly is the probe: it would be refused if the service still held the
    // terminal.
    EXPECT_TRUE(TermiosSerialPort::open("/dev/" + display.name()));

    EXPECT_TRUE(service.sendDisplayText(0x31, ""));
    EXPECT_EQ(hex(other.received()), "1B 73 31 1B 51 41 0D");
    EXPECT_EQ(display.received(), "");
}

TEST_F(SerialPortTest, AFailedOpenReleasesThePortOpenBefore) {
    ASSERT_TRUE(service.open(display.name()));
    EXPECT_FALSE(service.open("ttyKovraMissing0"));
    EXPECT_FALSE(service.isOpen());
    EXPECT_TRUE(TermiosSerialPort::open("/dev/" + display.name()));
}

TEST_F(SerialPortTest, StatusRequestReadsTheReply) {
    ASSERT_TRUE(service.open(display.name()));
    std::string request;
    // The request waits for its answer, so the device has to act on a thread of its own. It
    // replies only after received() has seen 200 ms of silence, so the service must wait longer
    // than that.
    std::thread printer([&] {
        request = display.received();
        const char status = 0x12;
        EXPECT_EQ(::write(display.master(), &status, 1), 1);
    });
    EXPECT_TRUE(service.requestPrinterStatus());
    // Joining comes before the request is read, since the thread writes that string.
    printer.join();
    EXPECT_EQ(hex(request), "10 04 03");
}

TEST_F(SerialPortTest, StatusRequestWithoutReplyGivesUpAndAnswersFalse) {
    ASSERT_TRUE(service.open(display.name()));
    EXPECT_FALSE(service.requestPrinterStatus());
    EXPECT_EQ(hex(display.received()), "10 04 03");
}

TEST_F(SerialPortTest, AHungUpLineReportsTheFailedWrite) {
    ASSERT_TRUE(service.open(display.name()));
    display.closeMaster();
    EXPECT_FALSE(service.sendDisplayText(0x31, "1"));
}

TEST_F(SerialPortTest, NamesOutsideTheDeviceDirectoryAndNonTerminalsAreRefused) {
    const std::string name = display.name();
    // Under "/dev/" the second and third names lead to the real terminal, so they must be refused
    // for their form and not because nothing is there.
    for (const std::string& escaping : {"/dev/" + name, "../dev/" + name, "pts/../" + name, std::string()}) {
        EXPECT_FALSE(service.open(escaping)) << escaping;
    }
    // A device that is no serial line must never receive display frames.
    EXPECT_FALSE(service.open("null"));
    EXPECT_FALSE(service.open("zero"));
}

TEST(SerialPortListTest, ListsOnlyExistingDevices) {
    SysfsSerialPorts ports;
    // A machine without serial ports gives an empty list, and the test then passes without a
    // check.
    for (const std::string& name : ports.list())
        EXPECT_EQ(access(("/dev/" + name).c_str(), F_OK), 0) << name;
}

} // namespace
} // namespace kovra
