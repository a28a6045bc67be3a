// kovra-virtual-printer: a network receipt printer that keeps every ticket
// as bytes, picture and transcript, for demos and tests without a printer.

#include "till/virtual-printer/ListenAddress.h"
#include "till/virtual-printer/PreviewHttpView.h"
#include "till/virtual-printer/PrinterControl.h"
#include "till/virtual-printer/TicketFolder.h"
#include "till/virtual-printer/TicketWriter.h"
#include "till/virtual-printer/VirtualPrinterOptions.h"
#include "till/virtual-printer/VirtualPrinterServer.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace kovra::vprinter;

namespace {

// Lock-free atomics, so that the signal handler may read them.
std::atomic<VirtualPrinterServer*> runningServer = nullptr;
std::atomic<PreviewHttpView*> runningView = nullptr;

// The server's stop() only writes to an eventfd, which a signal handler may do. A null pointer
// means that the object is not published yet or no longer, and is skipped.
void stopOnSignal(int) {
    if (VirtualPrinterServer* server = runningServer.load())
        server->stop();
    if (PreviewHttpView* view = runningView.load())
        view->stop();
}

void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Otherwise writing to a pipe or socket whose reader has gone would end the whole process.
    std::signal(SIGPIPE, SIG_IGN);
}

void say(std::FILE* stream, const std::string& line) {
    // One mutex serves both streams, because the writer's threads report tickets while main prints
    // its own lines.
    static std::mutex lines;
    std::lock_guard lock(lines);
    std::fprintf(stream, "%s\n", line.c_str());
    std::fflush(stream);
}

int fail(const std::string& why) {
    say(stderr, "virtual-printer: " + why);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = parseVirtualPrinterOptions({argv + 1, argv + argc}, error);
    if (!options) {
        std::fputs(virtualPrinterUsage, stderr);
        return fail(error);
    }
    std::error_code made;
    // The error code is not consulted: the check below decides, and it also accepts a folder that
    // was there before.
    std::filesystem::create_directories(options->folder, made);
    if (!std::filesystem::is_directory(options->folder))
        return fail("cannot use the folder " + options->folder);

    TicketFolder folder(options->folder, options->paperDots, options->retention);
    // Declared after the folder it uses and before the server that submits to it. Destruction runs
    // in reverse, so the server goes first and the queue is emptied while the folder still exists.
    TicketWriter writer(
        folder, 2, [](const StoredTicket& ticket) { say(stdout, ticket.summary()); },
        [](const std::string& reason) { say(stderr, "virtual-printer: ticket not kept: " + reason); });
    PrinterControl control(options->state);
    VirtualPrinterServer server(writer, options->limits, control, options->faults);
    if (!server.listen(options->listen, error))
        return fail(error);
    PreviewHttpView view(folder, &control);
    if (options->http && !view.listen(*options->http, error))
        return fail(error);

    // Both pointers are set before the handlers are installed, so a signal they catch finds the
    // objects.
    runningServer = &server;
    runningView = &view;
    installStopSignals();
    sockaddr_in bound = options->listen;
    // The port is read back from the socket, since a request for port 0 would leave the choice to
    // the system.
    bound.sin_port = htons(static_cast<std::uint16_t>(server.port()));
    say(stdout, "listening on " + describe(bound) + ", tickets in " + options->folder);
    // Declared after the view, so that its destructor joins the loop before the view is destroyed.
    // Without --http it stays empty and there is nothing to join.
    std::jthread viewLoop;
    if (options->http) {
        sockaddr_in viewAddress = *options->http;
        viewAddress.sin_port = htons(static_cast<std::uint16_t>(view.port()));
        say(stdout, "last ticket at http://" + describe(viewAddress) + "/last.png");
        viewLoop = std::jthread([&view] { view.run(); });
    }
    server.run();
    // viewLoop is joined when main returns, so the view has to be told to stop first.
    view.stop();
    runningServer = nullptr;
    runningView = nullptr;
    return 0; // the writer stores what is still queued as it goes
}
