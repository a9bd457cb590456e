/*
 * Limits the endpoint's connections by what the process's descriptor limit leaves over, counting
 * the descriptors open now through /proc/self/fd; with no readable or finite limit, the wanted
 * number stands.
 */
#include "mcp/descriptors.h"

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace talvoy::mcp {
namespace {

std::size_t open_descriptors() {
    std::error_code ec;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++count;
    return count;
}

}  // namespace

std::size_t connection_cap(std::size_t wanted, std::size_t limit, std::size_t open) {
    const std::size_t reserve = std::max(kMinDescriptorReserve, limit / 4) + kTurnAwayDescriptors;
    // With a limit of 1024 and 100 open, the reserve is 256 + 8 = 264 and 660 places are free. The
    // comparison comes first because the unsigned subtraction would wrap around.
    const std::size_t free = limit > open + reserve ? limit - open - reserve : 0;
    return std::min(wanted, std::max(kMinConnections, free));
}

std::size_t connection_cap(std::size_t wanted) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
    return connection_cap(wanted, static_cast<std::size_t>(limit.rlim_cur), open_descriptors());
}

}  // namespace talvoy::mcp
