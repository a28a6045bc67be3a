#pragma once

#include "platform/cups/CupsSpooler.h"
#include "platform/dialogs/HelperProcessDialogs.h"
#include "platform/serial/SysfsSerialPorts.h"
#include "platform/x11/X11WindowManager.h"
#include "till/bridge/TillDevices.h"

#include <string>

namespace kovra {

// The real platform services of the web process, owned in one place; the
// device code sees them only through PlatformServices.
class WebProcessServices {
public:
    explicit WebProcessServices(const std::string& helperProgram) : m_dialogs(helperProgram) {}
    WebProcessServices(const WebProcessServices&) = delete;
    WebProcessServices& operator=(const WebProcessServices&) = delete;

    PlatformServices services() {
        return PlatformServices{.messageBox = m_dialogs,
                                .fileChooser = m_dialogs,
                                .spooler = m_spooler,
                                .windowManager = m_windowManager,
                                .serialPorts = m_serialPorts};
    }

private:
    HelperProcessDialogs m_dialogs;
    CupsSpooler m_spooler;
    X11WindowManager m_windowManager;
    SysfsSerialPorts m_serialPorts;
};

} // namespace kovra
