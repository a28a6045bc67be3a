#include "platform/system/SystemdUserServiceManager.h"

#include "platform/system/SystemdBus.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace kovra {

namespace {

using namespace systemd_bus;

// An error that says nobody owns systemd's name on the bus.
bool managerAbsent(const BusError& error) {
    return error.is(SD_BUS_ERROR_SERVICE_UNKNOWN) || error.is(SD_BUS_ERROR_NAME_HAS_NO_OWNER);
}

bool unitActive(sd_bus* bus, const char* unit) {
    BusError error;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus, service, managerPath, managerInterface, "LoadUnit", error.get(), &reply, "s",
                           unit) < 0)
        return false;
    const Message owned(reply);
    const char* path = nullptr;
    if (sd_bus_message_read(reply, "o", &path) < 0 || !path)
        return false;
    BusError stateError;
    char* state = nullptr;
    if (sd_bus_get_property_string(bus, service, path, unitInterface, "ActiveState", stateError.get(),
                                   &state) < 0)
        return false;
    const bool active = std::strcmp(state, "active") == 0;
    std::free(state);
    return active;
}

// The manager reads the new links at once, as after "systemctl enable".
void reload(sd_bus* bus) {
    BusError error;
    sd_bus_message* reply = nullptr;
    sd_bus_call_method(bus, service, managerPath, managerInterface, "Reload", error.get(), &reply, "");
    sd_bus_message_unref(reply);
}

// The a(sss) list of changes that EnableUnitFiles and DisableUnitFiles
// answer: whether it holds any.
int changeCount(sd_bus_message* reply) {
    if (sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "(sss)") < 0)
        return -1;
    int count = 0;
    const char* type = nullptr;
    const char* link = nullptr;
    const char* target = nullptr;
    int read = 0;
    while ((read = sd_bus_message_read(reply, "(sss)", &type, &link, &target)) > 0)
        ++count;
    if (read < 0 || sd_bus_message_exit_container(reply) < 0)
        return -1;
    return count;
}

UnitFileChange changeUnitFile(std::string_view unit, bool enable) {
    const Bus bus = openBus(sd_bus_open_user);
    if (!bus)
        return UnitFileChange::NoManager;
    const std::string name(unit);
    BusError error;
    sd_bus_message* request = nullptr;
    if (sd_bus_message_new_method_call(bus.get(), &request, service, managerPath, managerInterface,
                                       enable ? "EnableUnitFiles" : "DisableUnitFiles") < 0)
        return UnitFileChange::Refused;
    const Message ownedRequest(request);
    const char* files[] = {name.c_str(), nullptr};
    if (sd_bus_message_append_strv(request, const_cast<char**>(files)) < 0)
        return UnitFileChange::Refused;
    // For good, not for this boot only (runtime = false); enabling does not
    // replace a link of someone else's under the same name (force = false).
    const int flags =
        enable ? sd_bus_message_append(request, "bb", 0, 0) : sd_bus_message_append(request, "b", 0);
    if (flags < 0)
        return UnitFileChange::Refused;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call(bus.get(), request, 0, error.get(), &reply) < 0) {
        if (managerAbsent(error))
            return UnitFileChange::NoManager;
        if (error.is("org.freedesktop.systemd1.NoSuchUnit"))
            return UnitFileChange::UnknownUnit;
        return UnitFileChange::Refused;
    }
    const Message ownedReply(reply);
    int carriesInstallInfo = 0;
    if (enable && sd_bus_message_read(reply, "b", &carriesInstallInfo) < 0)
        return UnitFileChange::Refused;
    const int changes = changeCount(reply);
    if (changes < 0)
        return UnitFileChange::Refused;
    if (changes == 0)
        return UnitFileChange::AlreadySo;
    reload(bus.get());
    return UnitFileChange::Changed;
}

} // namespace

bool SystemdUserServiceManager::runsGraphicalSession() {
    const Bus bus = openBus(sd_bus_open_user);
    return bus && unitActive(bus.get(), "graphical-session.target");
}

UnitFileChange SystemdUserServiceManager::enable(std::string_view unit) {
    return changeUnitFile(unit, true);
}

UnitFileChange SystemdUserServiceManager::disable(std::string_view unit) {
    return changeUnitFile(unit, false);
}

} // namespace kovra
