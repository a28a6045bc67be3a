/*
 * Runs a printer discovery built for this one call from the platform services.
 */
#include "till/bridge/GetIPPrinterListFunction.h"

#include "till/bridge/TillDevices.h"
#include "till/jobs/NetPrinterDiscovery.h"

namespace kovra {

DeviceResult GetIPPrinterListFunction::execute(const DeviceArguments&) {
    NetPrinterDiscovery discovery(m_devices.services.networkInterfaces, m_devices.services.tcpNetwork,
                                  m_devices.services.messageBox);
    // An empty list still reaches the page as an array; only a missing one becomes undefined.
    if (auto found = discovery.getIPPrinterList())
        return DeviceResult::strings(std::move(*found));
    return DeviceResult::nothing();
}

} // namespace kovra
