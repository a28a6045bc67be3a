/*
 * Hands the call to the shared node service and answers undefined.
 */
#include "till/bridge/EndNodeScriptFunction.h"

#include "till/bridge/TillDevices.h"

namespace kovra {

DeviceResult EndNodeScriptFunction::execute(const DeviceArguments&) {
    m_devices.nodeService.end();
    return DeviceResult::nothing();
}

} // namespace kovra
