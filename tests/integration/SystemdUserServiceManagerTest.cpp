// Switching the till's user unit on and off through a fake systemd on a
// private bus that plays the user's bus.
#include "platform/system/SystemdUserServiceManager.h"

#include "tests/fixtures/FakeSystemd.h"
#include "tests/fixtures/PrivateSystemBus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace kovra {
namespace {

using Unit = test::FakeSystemd::Unit;
using Requests = std::vector<std::string>;

constexpr char unit[] = "kovratill.service";

// Points DBUS_SESSION_BUS_ADDRESS at a test's bus for as long as it lives. The tests make it
// before the manager, and after the bus, so that the old address is back before the bus goes away.
// The variable belongs to the whole process, so two of these may only be nested, not interleaved.
class UserBusAddress {
public:
    explicit UserBusAddress(const std::string& address) {
        // Copied into a string before setenv, which may overwrite or release what getenv pointed
        // to.
        if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            m_previous = previous;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~UserBusAddress() {
        // An address that was set but empty is put back as empty; only one that was not set at all
        // is removed.
        if (m_previous)
            setenv("DBUS_SESSION_BUS_ADDRESS", m_previous->c_str(), 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

private:
    std::optional<std::string> m_previous;
};

// Everything but the active state keeps the fake's defaults.
Unit target(const char* state) {
    Unit unit;
    unit.activeState = state;
    return unit;
}

// Only "active" counts: a session still starting or already ending is not one that runs. Each
// state gets its own bus and fake, so no case sees the unit of another.
TEST(SystemdUserServiceManagerTest, TheGraphicalSessionRunsWhenItsTargetIsActive) {
    const struct {
        const char* state;
        bool runs;
    } cases[] = {{"active", true}, {"inactive", false}, {"activating", false}, {"deactivating", false}};
    for (const auto& c : cases) {
        test::PrivateSystemBus bus;
        ASSERT_TRUE(bus.running()) << bus.lastError();
        test::FakeSystemd systemd(bus.address(), {{"graphical-session.target", target(c.state)}});
        ASSERT_TRUE(systemd.running());
        UserBusAddress userBus(bus.address());
        EXPECT_EQ(SystemdUserServiceManager().runsGraphicalSession(), c.runs) << c.state;
    }
}

TEST(SystemdUserServiceManagerTest, EnablesAndDisablesTheUnitFileOnceAndReloads) {
    test::PrivateSystemBus bus;
    ASSERT_TRUE(bus.running()) << bus.lastError();
    test::FakeSystemd systemd(bus.address(), {{unit, Unit{}}});
    ASSERT_TRUE(systemd.running());
    UserBusAddress userBus(bus.address());
    SystemdUserServiceManager manager;

    // One manager makes all four calls, and each reaches systemd, even when nothing is left to
    // change. The request list below therefore has four requests but only two reloads, one behind
    // the first enable and one behind the first disable.
    EXPECT_EQ(manager.enable(unit), UnitFileChange::Changed);
    EXPECT_TRUE(systemd.enabled(unit));
    EXPECT_EQ(manager.enable(unit), UnitFileChange::AlreadySo);
    EXPECT_EQ(manager.disable(unit), UnitFileChange::Changed);
    EXPECT_FALSE(systemd.enabled(unit));
    EXPECT_EQ(manager.disable(unit), UnitFileChange::AlreadySo);
    // The manager reloads only after links changed.
    EXPECT_EQ(systemd.unitFileRequests(),
              (Requests{"EnableUnitFiles kovratill.service runtime=0 force=0", "Reload",
                        "EnableUnitFiles kovratill.service runtime=0 force=0",
                        "DisableUnitFiles kovratill.service runtime=0", "Reload",
                        "DisableUnitFiles kovratill.service runtime=0"}));
}

// Enabling and disabling have to report the same reason, and the unit must not count as enabled
// afterwards.
TEST(SystemdUserServiceManagerTest, AMissingOrRefusedUnitFileIsReported) {
    Unit noFile;
    noFile.hasUnitFile = false;
    Unit refused;
    refused.unitFileChangeRefused = true;
    const struct {
        Unit unit;
        UnitFileChange result;
    } cases[] = {{noFile, UnitFileChange::UnknownUnit}, {refused, UnitFileChange::Refused}};
    for (const auto& c : cases) {
        test::PrivateSystemBus bus;
        ASSERT_TRUE(bus.running()) << bus.lastError();
        test::FakeSystemd systemd(bus.address(), {{unit, c.unit}});
        ASSERT_TRUE(systemd.running());
        UserBusAddress userBus(bus.address());
        EXPECT_EQ(SystemdUserServiceManager().enable(unit), c.result);
        EXPECT_EQ(SystemdUserServiceManager().disable(unit), c.result);
        EXPECT_FALSE(systemd.enabled(unit));
    }
}

// The first address is a working bus on which no systemd answers, the second a socket that does
// not exist. The manager has to give the same answers for both.
TEST(SystemdUserServiceManagerTest, NoManagerOnTheBusOrNoBusIsNoManager) {
    test::PrivateSystemBus bus;
    ASSERT_TRUE(bus.running()) << bus.lastError();
    for (const std::string& address : {bus.address(), std::string("unix:path=/nonexistent/kovra-user-bus")}) {
        UserBusAddress userBus(address);
        SystemdUserServiceManager manager;
        EXPECT_FALSE(manager.runsGraphicalSession()) << address;
        EXPECT_EQ(manager.enable(unit), UnitFileChange::NoManager) << address;
        EXPECT_EQ(manager.disable(unit), UnitFileChange::NoManager) << address;
    }
}

} // namespace
} // namespace kovra
