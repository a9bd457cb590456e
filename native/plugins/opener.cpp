#include "plugins/opener.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/encoding.h"

namespace talvoy::plugins {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Characters that reorder text for display (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069): in an address they make the recipient shown differ from the one written to.
bool has_bidi_control(std::string_view bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
        if (b(0) == 0xD8 && b(1) == 0x9C) return true;
        if (i + 2 >= bytes.size() || b(0) != 0xE2) continue;
        if (b(1) == 0x80 && (b(2) == 0x8E || b(2) == 0x8F || (b(2) >= 0xAA && b(2) <= 0xAE))) return true;
        if (b(1) == 0x81 && b(2) >= 0xA6 && b(2) <= 0xA9) return true;
    }
    return false;
}

// A mail address may carry only a subject, a body and further recipients; a mail program may
// take other fields ("attach") as instructions. No recipient may hold a bidirectional control.
bool acceptable_mailto(std::string_view rest) {
    const auto query = rest.find('?');
    if (has_bidi_control(base::percent_decode_bytes(rest.substr(0, query)))) return false;
    if (query == std::string_view::npos) return true;
    std::string_view fields = rest.substr(query + 1);
    while (!fields.empty()) {
        const auto end = std::min(fields.find('&'), fields.size());
        const std::string_view field = fields.substr(0, end);
        fields.remove_prefix(std::min(end + 1, fields.size()));
        if (field.empty()) continue;
        const auto equals = field.find('=');
        const std::string name = lower(field.substr(0, equals));
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : field.substr(equals + 1);
        if (name != "subject" && name != "body" && name != "cc" && name != "bcc") return false;
        if ((name == "cc" || name == "bcc") && has_bidi_control(base::percent_decode_bytes(value))) return false;
    }
    return true;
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
    if (scheme == "mailto") return acceptable_mailto(rest) ? Result<void>() : refused();
    // The text of a web or telephone address is all address: a control anywhere in it, raw or
    // percent-encoded, can make the host or number shown differ from the one opened.
    if (has_bidi_control(rest) || has_bidi_control(base::percent_decode_bytes(rest))) return refused();
    if (scheme == "tel") return {};
    if ((scheme == "http" || scheme == "https") && rest.starts_with("//") && rest.size() > 2) return {};
    return refused();
}

Result<void> open_url_from_page(Opener& opener, const std::string& url) {
    TALVOY_CHECK(check_opener_scope(url));
    return opener.open(url);
}

}  // namespace talvoy::plugins
