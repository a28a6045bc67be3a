#include "platform/system/SystemdServiceNotifier.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>

namespace kovra {
namespace {

TEST(SystemdServiceNotifier, NotifySocketNamesAPathOrAnAbstractSocket) {
    const std::string longest(sizeof(sockaddr_un::sun_path) - 1, 'a');
    const struct {
        std::string value;
        bool usable;
        std::string sunPath;
        size_t length; // of the address, after the family
    } cases[] = {
        {"/run/user/1000/systemd/notify", true, "/run/user/1000/systemd/notify", 30},
        {"@/org/freedesktop/systemd1/notify", true, std::string("\0/org/freedesktop/systemd1/notify", 33),
         33},
        {"/" + longest.substr(1), true, "/" + longest.substr(1), longest.size() + 1},
        {"/" + longest, false, "", 0}, // no room for the path's NUL
        {"@" + longest.substr(1), true, std::string("\0", 1) + longest.substr(1), longest.size()},
        {"run/notify", false, "", 0}, // relative to nothing in particular
        {"vsock:2:1234", false, "", 0},
        {"@", false, "", 0},
        {"", false, "", 0},
        {std::string("/run/a\0b", 8), false, "", 0},
    };
    for (const auto& c : cases) {
        const auto address = SystemdServiceNotifier::socketAddress(c.value);
        ASSERT_EQ(address.has_value(), c.usable) << c.value;
        if (!address)
            continue;
        EXPECT_EQ(address->address.sun_family, AF_UNIX);
        EXPECT_EQ(address->length, offsetof(sockaddr_un, sun_path) + c.length) << c.value;
        EXPECT_EQ(std::string(address->address.sun_path, c.sunPath.size()), c.sunPath) << c.value;
    }
}

} // namespace
} // namespace kovra
