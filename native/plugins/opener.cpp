#include "plugins/opener.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace talvoy::plugins {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

Result<void> SystemOpener::open(const std::string& url) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        std::string message = "Failed to open url " + url + ": " + (error != nullptr ? error->message : "unknown error");
        g_clear_error(&error);
        return fail(message);
    }
    return {};
}

Result<void> RecordingOpener::open(const std::string& url) {
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return fail("Failed to open url " + url + ": " + std::strerror(errno));
    const std::string line = url + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!written) return fail("Failed to open url " + url + ": the record could not be written");
    return {};
}

std::unique_ptr<Opener> make_opener() {
    const char* record = std::getenv("TALVOY_TEST_OPENER");
    if (record != nullptr && *record != '\0') return std::make_unique<RecordingOpener>(record);
    return std::make_unique<SystemOpener>();
}

Result<void> check_opener_scope(std::string_view url) {
    const auto refused = [&] { return fail("Not allowed to open url " + std::string(url)); };
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return refused();
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) return refused();
    const std::string scheme = lower(url.substr(0, colon));
    const std::string_view rest = url.substr(colon + 1);
    if (scheme == "mailto" || scheme == "tel") return {};
    if ((scheme == "http" || scheme == "https") && rest.starts_with("//") && rest.size() > 2) return {};
    return refused();
}

Result<void> open_url_from_page(Opener& opener, const std::string& url) {
    TALVOY_CHECK(check_opener_scope(url));
    return opener.open(url);
}

}  // namespace talvoy::plugins
