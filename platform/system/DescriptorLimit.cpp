#include "platform/system/DescriptorLimit.h"

#include "platform/system/Diagnostics.h"

#include <dirent.h>
#include <string>
#include <sys/resource.h>

namespace kovra {

namespace {

// Counting /proc/self/fd is the only exact answer; without /proc the limit
// alone is used, and a failing socket() still pushes back later.
std::size_t openDescriptorCount() {
    DIR* directory = opendir("/proc/self/fd");
    if (!directory)
        return 0;
    std::size_t entries = 0;
    while (const dirent* entry = readdir(directory))
        entries += entry->d_name[0] != '.' ? 1 : 0;
    closedir(directory);
    return entries > 0 ? entries - 1 : 0; // the directory's own descriptor
}

} // namespace

void raiseDescriptorLimitToHard() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        diagnostic("net", "cannot raise the descriptor limit above " + std::to_string(before));
}

std::size_t descriptorsAvailable(std::size_t reserve) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const std::size_t soft = limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX / 2 : limit.rlim_cur;
    const std::size_t used = openDescriptorCount() + reserve;
    return soft > used ? soft - used : 0;
}

} // namespace kovra
