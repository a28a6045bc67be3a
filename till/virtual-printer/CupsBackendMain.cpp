// kovrapreview: a CUPS backend that keeps each job in a ticket folder the
// way the virtual network printer does (bytes, picture, transcript).
//
//   kovrapreview                              prints the discovery line
//   kovrapreview job user title copies options [file]
//
// The queue's device address is "kovrapreview:/FOLDER" (see CupsDeviceUri).

#include "till/virtual-printer/CupsDeviceUri.h"
#include "till/virtual-printer/TicketFolder.h"
#include "till/virtual-printer/UniqueFd.h"
#include "till/virtual-printer/VirtualPrinterServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kovra::vprinter;

namespace {

constexpr int backendOk = 0;
constexpr int backendFailed = 1;

// Reads the whole job, up to the same limit as a network ticket; false when
// the job is larger or cannot be read.
bool readJob(int fd, std::size_t limit, std::vector<std::uint8_t>& job) {
    std::uint8_t chunk[65536];
    while (true) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (job.size() + static_cast<std::size_t>(got) > limit)
            return false;
        job.insert(job.end(), chunk, chunk + got);
    }
}

int fail(const std::string& why) {
    // CUPS reads these prefixes from a backend's standard error.
    std::fprintf(stderr, "ERROR: kovrapreview: %s\n", why.c_str());
    return backendFailed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        std::puts("direct kovrapreview \"Kovra Receipt Preview\" \"Kovra receipt preview folder\"");
        return backendOk;
    }
    if (argc != 6 && argc != 7) {
        std::fputs("Usage: kovrapreview job-id user title copies options [file]\n", stderr);
        return backendFailed;
    }
    std::signal(SIGPIPE, SIG_IGN);
    const char* deviceUri = std::getenv("DEVICE_URI");
    const std::string uri = deviceUri ? deviceUri : argv[0];
    const auto device = parseCupsDeviceUri(uri);
    if (!device)
        return fail("refusing the device address " + uri + " (wanted kovrapreview:/ABSOLUTE/FOLDER)");

    UniqueFd input(argc == 7 ? ::open(argv[6], O_RDONLY | O_CLOEXEC) : ::dup(STDIN_FILENO));
    if (!input.valid())
        return fail(std::string("cannot open the job: ") + std::strerror(errno));
    std::vector<std::uint8_t> job;
    if (!readJob(input.get(), ServerLimits{}.maxTicketBytes, job))
        return fail("the job cannot be read or is larger than " +
                    std::to_string(ServerLimits{}.maxTicketBytes) + " bytes");

    TicketFolder folder(device->folder, device->paperDots);
    std::string error;
    const auto ticket = folder.store(job, &error);
    if (!ticket)
        return fail(error);
    std::fprintf(stderr, "INFO: %s\n", ticket->summary().c_str());
    return backendOk;
}
