#pragma once

#include <cstdint>
#include <memory>
#include <systemd/sd-bus.h>

namespace kovra::systemd_bus {

// What the system's and the user's service manager share on D-Bus: systemd's
// names, owning handles of sd-bus objects, and how long a call may take.
inline constexpr const char* service = "org.freedesktop.systemd1";
inline constexpr const char* managerPath = "/org/freedesktop/systemd1";
inline constexpr const char* managerInterface = "org.freedesktop.systemd1.Manager";
inline constexpr const char* unitInterface = "org.freedesktop.systemd1.Unit";
// A service manager that takes longer than this to answer one call is not going to help.
inline constexpr std::uint64_t callTimeoutUs = 5'000'000;

struct BusUnref {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

class BusError {
public:
    BusError() = default;
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    ~BusError() { sd_bus_error_free(&m_error); }
    sd_bus_error* get() { return &m_error; }
    bool is(const char* name) const { return sd_bus_error_has_name(&m_error, name); }

private:
    sd_bus_error m_error = SD_BUS_ERROR_NULL;
};

// A connection that `open` makes (sd_bus_open_system, sd_bus_open_user),
// each call on it bounded by callTimeoutUs; null when there is none.
inline Bus openBus(int (*open)(sd_bus**)) {
    sd_bus* bus = nullptr;
    if (open(&bus) < 0)
        return nullptr;
    Bus owned(bus);
    sd_bus_set_method_call_timeout(bus, callTimeoutUs);
    return owned;
}

} // namespace kovra::systemd_bus
