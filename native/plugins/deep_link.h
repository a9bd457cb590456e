// Deep links: the addresses of the application's URL scheme ("talvoy://auth/callback?...")
// that reach the program as command-line arguments, at its own start or through a second
// launch that the single-instance check forwards to the running one.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"

namespace talvoy::plugins {

// The event the page listens to for addresses that arrive while the program runs.
inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";

// The arguments after the program name that are addresses of one of the schemes (compared
// without letter case), in order.
std::vector<std::string> deep_link_urls(const std::vector<std::string>& args, const std::vector<std::string>& schemes);

// The addresses the program was started with, shared by the main thread and command handlers.
// Addresses of later launches reach the page only as kDeepLinkEvent.
class DeepLinks {
public:
    // The addresses of the program's own start.
    void started_with(std::vector<std::string> urls);
    // Addresses of a later launch: the payload of kDeepLinkEvent, or null when there were none.
    // The start's addresses stay the current ones.
    static json::Json arrived(std::vector<std::string> urls);
    // "plugin:deep-link|get_current": the start's addresses, or null when there were none.
    json::Json current() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> current_;
};

}  // namespace talvoy::plugins
