#include "platform/system/SystemdServiceManager.h"

#include "platform/system/SystemdBus.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace kovra {

namespace {

using namespace systemd_bus;

// The unit's object path; LoadUnit also brings in a unit that is not loaded yet.
std::optional<std::string> unitPath(sd_bus* bus, const std::string& unit) {
    BusError error;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus, service, managerPath, managerInterface, "LoadUnit", error.get(), &reply, "s",
                           unit.c_str()) < 0)
        return std::nullopt;
    const Message owned(reply);
    const char* path = nullptr;
    if (sd_bus_message_read(reply, "o", &path) < 0 || !path)
        return std::nullopt;
    return std::string(path);
}

std::optional<std::string> activeState(sd_bus* bus, const std::string& path) {
    BusError error;
    char* state = nullptr;
    if (sd_bus_get_property_string(bus, service, path.c_str(), unitInterface, "ActiveState", error.get(),
                                   &state) < 0)
        return std::nullopt;
    std::string result(state);
    std::free(state);
    return result;
}

} // namespace

SystemdServiceManager& SystemdServiceManager::shared() {
    static SystemdServiceManager manager;
    return manager;
}

ServiceStart SystemdServiceManager::ensureRunning(std::string_view unit) {
    const Bus bus = openBus(sd_bus_open_system);
    if (!bus)
        return ServiceStart::ManagerUnreachable;
    const std::string unitName(unit);
    const std::optional<std::string> path = unitPath(bus.get(), unitName);
    if (!path)
        return ServiceStart::ServiceUnknown;
    const std::optional<std::string> state = activeState(bus.get(), *path);
    if (!state)
        return ServiceStart::StateUnreadable;
    if (*state != "inactive" && *state != "failed")
        return ServiceStart::AlreadyRunning;
    BusError error;
    sd_bus_message* reply = nullptr;
    const int called = sd_bus_call_method(bus.get(), service, managerPath, managerInterface, "StartUnit",
                                          error.get(), &reply, "ss", unitName.c_str(), "replace");
    const Message replyOwner(reply);
    return called < 0 ? ServiceStart::StartRefused : ServiceStart::Started;
}

} // namespace kovra
