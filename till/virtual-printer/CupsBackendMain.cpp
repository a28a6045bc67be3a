// kovrapreview: a CUPS backend that keeps each job in a ticket folder the
// way the virtual network printer does (bytes, picture, transcript).
//
//   kovrapreview                              prints the discovery line
//   kovrapreview job user title copies options [file]
//
// The queue's device address is "kovrapreview:/FOLDER" (see CupsDeviceUri).
// Installed world-executable it runs as "lp"; run as root (mode 0700) it
// opens the folder and reads the job, then becomes "lp" before the job's
// bytes are interpreted and any file is written.

#include "platform/system/UniqueFd.h"
#include "till/virtual-printer/CupsDeviceUri.h"
#include "till/virtual-printer/SpoolerFolder.h"
#include "till/virtual-printer/SpoolerUser.h"
#include "till/virtual-printer/TicketFolder.h"
#include "till/virtual-printer/VirtualPrinterServer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cups/backend.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kovra::vprinter;
using kovra::UniqueFd;

namespace {

enum class JobRead { complete, tooLarge, failed };

// Reads the whole job, up to the same limit as a network ticket.
JobRead readJob(int fd, std::size_t limit, std::vector<std::uint8_t>& job) {
    std::uint8_t chunk[65536];
    while (true) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return JobRead::failed;
        if (got == 0)
            return JobRead::complete;
        if (job.size() + static_cast<std::size_t>(got) > limit)
            return JobRead::tooLarge;
        job.insert(job.end(), chunk, chunk + got);
    }
}

int fail(const std::string& why, int status = CUPS_BACKEND_FAILED) {
    // CUPS reads these prefixes from a backend's standard error.
    std::fprintf(stderr, "ERROR: kovrapreview: %s\n", why.c_str());
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 1) {
        std::puts("direct kovrapreview \"Kovra Receipt Preview\" \"Kovra receipt preview folder\"");
        return CUPS_BACKEND_OK;
    }
    if (argc != 6 && argc != 7) {
        std::fputs("Usage: kovrapreview job-id user title copies options [file]\n", stderr);
        return CUPS_BACKEND_FAILED;
    }
    std::signal(SIGPIPE, SIG_IGN);
    const char* deviceUri = std::getenv("DEVICE_URI");
    const std::string uri = deviceUri ? deviceUri : argv[0];
    const auto device = parseCupsDeviceUri(uri);
    if (!device)
        return fail("refusing the device address " + uri + " (wanted kovrapreview:/ABSOLUTE/FOLDER)");
    std::string error;
    UniqueFd folderHandle = openSpoolerFolder(device->folder, error);
    if (!folderHandle.valid())
        return fail(error);

    UniqueFd input(argc == 7 ? ::open(argv[6], O_RDONLY | O_CLOEXEC) : ::dup(STDIN_FILENO));
    if (!input.valid())
        return fail(std::string("cannot open the job: ") + std::strerror(errno));
    std::vector<std::uint8_t> job;
    const std::size_t limit = ServerLimits{}.maxTicketBytes;
    const JobRead read = readJob(input.get(), limit, job);
    // Sent again, it would be just as large: cancel it instead of retrying.
    if (read == JobRead::tooLarge)
        return fail("the job is larger than " + std::to_string(limit) + " bytes", CUPS_BACKEND_CANCEL);
    if (read == JobRead::failed)
        return fail(std::string("cannot read the job: ") + std::strerror(errno));
    input.reset();

    if (!dropToSpoolerUser(error))
        return fail(error);
    TicketFolder folder(std::move(folderHandle), device->folder, device->paperDots);
    const auto ticket = folder.store(job, &error);
    if (!ticket)
        return fail(error);
    std::fprintf(stderr, "INFO: %s\n", ticket->summary().c_str());
    return CUPS_BACKEND_OK;
}
