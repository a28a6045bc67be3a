// Starting a service through a fake systemd on a private system bus.
#include "platform/system/SystemdServiceManager.h"

#include "tests/fixtures/FakeSystemd.h"
#include "tests/fixtures/PrivateSystemBus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace kovra {
namespace {

using Unit = test::FakeSystemd::Unit;

// Points the system bus address at a test's own bus for as long as the object lives. The
// environment belongs to the whole process, so the object must outlive the calls it is meant for.
class SystemBusAddress {
public:
    explicit SystemBusAddress(const std::string& address) {
        // The old value is copied, because setenv() may invalidate the pointer that getenv()
        // returned.
        if (const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS"))
            m_previous = previous;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    }
    ~SystemBusAddress() {
        if (m_previous)
            setenv("DBUS_SYSTEM_BUS_ADDRESS", m_previous->c_str(), 1);
        else
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }

private:
    // Empty when the variable was not set, so that the destructor removes it instead of leaving it
    // set to an empty text.
    std::optional<std::string> m_previous;
};

TEST(SystemdServiceManagerTest, StartsAUnitOnlyWhenItIsStopped) {
    // Only "inactive" and "failed" lead to a start request; a unit still "deactivating" counts as
    // running. A refused start was still asked for, while an unreadable state ends the attempt
    // before that.
    const struct {
        Unit unit;
        ServiceStart result;
        bool startAsked;
    } cases[] = {
        {Unit{"inactive"}, ServiceStart::Started, true},
        {Unit{"failed"}, ServiceStart::Started, true},
        {Unit{"active"}, ServiceStart::AlreadyRunning, false},
        {Unit{"activating"}, ServiceStart::AlreadyRunning, false},
        {Unit{"deactivating"}, ServiceStart::AlreadyRunning, false},
        {Unit{"inactive", false}, ServiceStart::StateUnreadable, false},
        {Unit{"inactive", true, true}, ServiceStart::StartRefused, true},
    };
    // A new bus and fake for each case mean that the recorded requests start out empty. The
    // manager is shared by them all, so it must not hold on to an earlier case's bus.
    for (const auto& c : cases) {
        test::PrivateSystemBus bus;
        ASSERT_TRUE(bus.running()) << bus.lastError();
        test::FakeSystemd systemd(bus.address(), {{"cups.service", c.unit}});
        ASSERT_TRUE(systemd.running());
        // Declared last, so the old address is back before the bus goes away.
        SystemBusAddress systemBus(bus.address());

        EXPECT_EQ(SystemdServiceManager::shared().ensureRunning("cups.service"), c.result)
            << c.unit.activeState;
        const std::vector<std::string> expected =
            c.startAsked ? std::vector<std::string>{"cups.service replace"} : std::vector<std::string>{};
        EXPECT_EQ(systemd.startRequests(), expected) << c.unit.activeState;
    }
}

TEST(SystemdServiceManagerTest, AnUnknownUnitIsReported) {
    test::PrivateSystemBus bus;
    ASSERT_TRUE(bus.running()) << bus.lastError();
    // The manager answers here but knows only another unit.
    test::FakeSystemd systemd(bus.address(), {{"other.service", Unit{}}});
    ASSERT_TRUE(systemd.running());
    SystemBusAddress systemBus(bus.address());

    EXPECT_EQ(SystemdServiceManager::shared().ensureRunning("cups.service"), ServiceStart::ServiceUnknown);
    EXPECT_TRUE(systemd.startRequests().empty());
}

TEST(SystemdServiceManagerTest, NoServiceManagerOnTheBusIsReported) {
    test::PrivateSystemBus bus;
    ASSERT_TRUE(bus.running()) << bus.lastError();
    // The bus works but nobody on it plays systemd, which gives the same result as an unknown
    // unit.
    SystemBusAddress systemBus(bus.address());
    EXPECT_EQ(SystemdServiceManager::shared().ensureRunning("cups.service"), ServiceStart::ServiceUnknown);
}

TEST(SystemdServiceManagerTest, NoBusIsReported) {
    // No socket exists at this path, so the connection itself fails, and that has a result of its
    // own.
    SystemBusAddress systemBus("unix:path=/nonexistent/kovra-test-bus");
    EXPECT_EQ(SystemdServiceManager::shared().ensureRunning("cups.service"),
              ServiceStart::ManagerUnreachable);
}

} // namespace
} // namespace kovra
