/*
 * Keeps crash reports as files until they can be posted, and posts them. prepare() makes the
 * folder, store() and the signal handler's rename fill it, and pending() both lists and tidies it.
 * deliver() touches no files; its result tells the caller what became of the envelope.
 */
#include "crash/outbox.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "base/encoding.h"
#include "base/files.h"

namespace talvoy::crash {

namespace fs = std::filesystem;

Result<void> Outbox::prepare() const {
    std::error_code error;
    fs::create_directories(folder_, error);
    // The second check also catches a path that exists but is not a folder.
    if (error || !fs::is_directory(folder_, error)) return fail("Could not create " + folder_.filename().string() + ".");
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, error);
    return {};
}

Result<fs::path> Outbox::store(std::string_view event_id, std::string_view envelope) const {
    const fs::path path = folder_ / (std::string(event_id) + ".envelope");
    TALVOY_CHECK(base::atomic_write(path, envelope, /*owner_only=*/true));
    return path;
}

fs::path Outbox::new_signal_record_path() const {
    // pending() recognises this process's records by the pid and dash in front.
    return folder_ / (std::to_string(getpid()) + "-" + base::hex_lower(base::random_bytes(8)) + ".signal");
}

std::vector<fs::path> Outbox::pending() const {
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        // This process's own partial record is kept, since its handler may still be writing it.
        // The dash keeps pid 12 from matching "123-".
        if (path.extension() == ".partial" && !path.filename().string().starts_with(std::to_string(getpid()) + "-")) {
            fs::remove(path, error);  // a record its process could not finish
            error.clear();
            continue;
        }
        if (path.extension() != ".envelope" && path.extension() != ".signal") continue;
        if (!it->is_regular_file(error)) continue;
        found.emplace_back(it->last_write_time(error), path);
    }
    // Pairs compare by time first, so the front is the oldest; equal times fall back to the path.
    std::sort(found.begin(), found.end());
    while (found.size() > kMaxPendingReports) {
        fs::remove(found.front().second, error);
        found.erase(found.begin());
    }
    std::vector<fs::path> paths;
    for (auto& [time, path] : found) paths.push_back(std::move(path));
    return paths;
}

Delivery deliver(const http::Client& client, const Dsn& dsn, std::string_view envelope) {
    http::Request request;
    request.method = "POST";
    request.url = dsn.envelope_url();
    request.headers = {{"Content-Type", "application/x-sentry-envelope"},
                       {"X-Sentry-Auth", dsn.auth_header("talvoy.native/1.0.0")}};
    request.body = std::string(envelope);
    const http::Outcome outcome = client.send(request);
    // No response arrived, so there is no status to read.
    if (!outcome.ok()) return Delivery::retry_later;
    const long status = outcome.response().status;
    if (status >= 200 && status < 300) return Delivery::delivered;
    if (status == 429 || status >= 500) return Delivery::retry_later;
    // Redirects end here too, as does a 400.
    return Delivery::rejected;
}

}  // namespace talvoy::crash
