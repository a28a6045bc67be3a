#pragma once

#include "browser/ProcessCommandLine.h"

namespace kovra {

// KovraDesk from process start to exit: one instance per user session, then
// one window on the back-office site until the last window has closed. It has
// no process roles; the browser engine starts processes of its own.
class DeskApp {
public:
    // Its own name, so that the till (under "SinglePro") runs beside it.
    static constexpr char singleInstanceName[] = "SingleProManager";

    DeskApp(int argc, char** argv) : m_commandLine(argc, argv) {}
    int run();

private:
    static int refuseSecondInstance();
    int runBrowser();

    ProcessCommandLine m_commandLine;
};

} // namespace kovra
