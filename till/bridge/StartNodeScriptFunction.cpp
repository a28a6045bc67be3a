/*
 * Starts the process-wide node service; the empty result reports neither success nor failure.
 */
#include "till/bridge/StartNodeScriptFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult StartNodeScriptFunction::execute(const DeviceArguments&) {
    m_devices.nodeService.start();
    return DeviceResult::nothing();
}

} // namespace kovra
