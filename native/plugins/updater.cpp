/*
 * Finds, downloads, verifies and installs updates of the program over https. A check asks the
 * configured endpoints for a manifest and registers a newer release under a numeric id; download
 * and install look the release up by that id, so the calls go check, download, install. A download
 * collects the package in a file piece by piece, verifies its signature, compares the signed
 * comment with the manifest, and only then unpacks it into memory, where install picks it up. One
 * lock guards the table of ids, and a separate one in each release keeps its downloads and
 * installs from overlapping.
 */
#include "plugins/updater.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "config/app_config.h"
#include "plugins/download_file.h"
#include "plugins/minisign.h"
#include "plugins/process.h"
#include "plugins/update_manifest.h"
#include "plugins/update_package.h"

namespace talvoy::plugins {

// What is kept for one offer between the calls. It is held by shared_ptr, so closing the offer
// during a download or install takes it out of the table but doesn't destroy it under the running
// call. The manifest isn't changed after check has registered it.
struct Updater::Update {
    UpdateManifest manifest;
    std::mutex mutex;  // one download or install at a time
    std::optional<std::vector<PackageFile>> package;  // verified, after download
};

namespace {

constexpr std::size_t kMaxRedirects = 5;
constexpr std::uint64_t kMaxManifest = std::uint64_t{1} << 20;

// An address whose origin can't be parsed counts as not https.
bool https(std::string_view url) {
    const auto origin = http::origin_of(url);
    return origin && origin->scheme == "https";
}

// Builds the settings for both manifest and package requests; the caller chooses the time and size
// limits.
http::Settings client_settings(const UpdaterSettings& settings, std::chrono::milliseconds timeout,
                               std::uint64_t max_body) {
    http::Settings s;
    s.total_timeout = timeout;
    s.max_body_bytes = max_body;
    // Connecting may take at most 30 seconds and no longer than the whole request: a total of 10
    // seconds also limits connecting to 10.
    s.connect_timeout = std::min<std::chrono::milliseconds>(timeout, std::chrono::seconds(30));
    s.network = settings.network;
    // The https rule is applied to each redirect target too; checking just the configured address
    // would let a server send the request on to plain http.
    s.redirects = [](const std::string& target, const std::vector<std::string>& visited) {
        return https(target) && visited.size() <= kMaxRedirects;
    };
    return s;
}

// Gives "404 Not Found", or the bare number when the status has no known phrase.
std::string status_text(long status) {
    const auto reason = http::reason_phrase(status);
    return std::to_string(status) + (reason.empty() ? "" : " " + std::string(reason));
}

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that isn't a digit, so the end must be compared as
    // well: "12x" would otherwise pass as 12. Signs, spaces and values beyond 64 bits are refused
    // too.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// "bytes <first>-<last>/<total or *>"
struct ContentRange {
    // Both positions are inclusive, so 0 to 99 means 100 bytes.
    std::uint64_t first = 0, last = 0;
    std::optional<std::uint64_t> total;
};
// For "bytes 0-99/250" the rest after the prefix is "0-99/250", with the dash at 1 and the slash
// at 4; that gives first 0, last 99 and total 250. A total of "*" leaves total empty, which
// callers must take as unknown, not as zero.
std::optional<ContentRange> parse_content_range(std::string_view text) {
    if (!text.starts_with("bytes ")) return std::nullopt;
    text.remove_prefix(6);
    const auto dash = text.find('-');
    const auto slash = text.find('/');
    // The order matters as well as the presence: with the slash before the dash, the unsigned
    // length computed for the last position would wrap around.
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
    ContentRange range;
    const auto first = number(text.substr(0, dash));
    const auto last = number(text.substr(dash + 1, slash - dash - 1));
    if (!first || !last || *last < *first) return std::nullopt;
    range.first = *first;
    range.last = *last;
    const auto total = text.substr(slash + 1);
    if (total != "*") {
        range.total = number(total);
        // Only first is held against the total. A last position beyond the end is let through
        // here, and fetch_package goes by the bytes received.
        if (!range.total || *range.total <= range.first) return std::nullopt;
    }
    return range;
}

Failure download_failed(std::string_view why) {
    return fail("The update could not be downloaded: " + std::string(why) + ".");
}

Failure package_too_large() { return fail("The update package is too large."); }

// Our packages are signed with the trusted comment "version:<v> platform:<p> file:<name>". The
// comment is covered by the signature, so it binds the package to the release it was made for:
// an older package the key once signed, or one for another platform, cannot be offered under a
// newer manifest. A package without that binding is refused like a bad signature.
Result<void> check_signed_release(std::string_view trusted_comment, const UpdateManifest& manifest,
                                  std::string_view platform, const config::SemVer& current) {
    // These are views into trusted_comment, not copies. If a field occurs twice, the later one
    // counts.
    std::optional<std::string_view> version, signed_platform;
    std::size_t at = 0;
    while (at < trusted_comment.size()) {
        // Without a further separator the search returns npos, which min turns into the text's
        // length. In "version:1.3.0 platform:x" the first field ends at 13 and the next starts at
        // 14; two separators in a row just give an empty field.
        const auto end = std::min(trusted_comment.find_first_of(" \t", at), trusted_comment.size());
        const auto field = trusted_comment.substr(at, end - at);
        if (field.starts_with("version:")) version = field.substr(8);
        if (field.starts_with("platform:")) signed_platform = field.substr(9);
        at = end + 1;
    }
    const auto signed_version = config::parse_semver(version.value_or(""));
    // A missing platform field is refused as well, because an empty optional differs from any
    // value. The signed version must equal the manifest's and also be newer than the running one.
    if (!signed_version || *signed_version != manifest.version || signed_platform != platform ||
        !is_newer(*signed_version, current))
        return fail("The update package does not match its signature.");
    return {};
}

}  // namespace

json::Json UpdateOffer::to_json() const {
    json::Json j = json::Json::object();
    j["rid"] = rid;
    j["currentVersion"] = current_version;
    j["version"] = version;
    // A missing date is sent as null, so the key is present either way.
    j["date"] = date ? json::Json(*date) : json::Json(nullptr);
    j["body"] = body;
    j["rawJson"] = raw_json;
    j["installedBy"] = installed_by == InstalledBy::package ? "package" : "updater";
    return j;
}

// Started gives the full length, or null if the server didn't state it; Progress gives the bytes
// of one piece, not a running sum; Finished has no data.
json::Json DownloadEvent::to_json() const {
    switch (kind) {
        case Kind::Started: {
            json::Json data = json::Json::object();
            data["contentLength"] = content_length ? json::Json(*content_length) : json::Json(nullptr);
            return {{"event", "Started"}, {"data", data}};
        }
        case Kind::Progress:
            return {{"event", "Progress"}, {"data", {{"chunkLength", chunk_length}}}};
        case Kind::Finished:
            break;
    }
    return {{"event", "Finished"}};
}

Result<UpdaterSettings> updater_settings(const json::Json& plugin_settings, std::string current_version,
                                         std::filesystem::path install_folder) {
    UpdaterSettings settings;
    // Settings that aren't an object yield end(), so missing, mistyped and empty endpoint lists
    // share one error.
    const auto endpoints = plugin_settings.is_object() ? plugin_settings.find("endpoints") : plugin_settings.end();
    if (endpoints == plugin_settings.end() || !endpoints->is_array() || endpoints->empty())
        return fail("The updater has no update endpoint configured.");
    for (const auto& endpoint : *endpoints) {
        // One unfit endpoint refuses the whole configuration instead of being skipped.
        if (!endpoint.is_string() || !https(endpoint.get_ref<const std::string&>()))
            return fail("The update endpoint must be an https address.");
        settings.endpoints.push_back(endpoint.get<std::string>());
    }
    const auto pubkey = plugin_settings.find("pubkey");
    if (pubkey == plugin_settings.end() || !pubkey->is_string())
        return fail("The updater has no public key configured.");
    settings.pubkey = pubkey->get<std::string>();
    settings.current_version = std::move(current_version);
    // Must come before the next line, which moves install_folder away.
    settings.installed_by = installed_by(install_folder);
    settings.install_folder = std::move(install_folder);
    return settings;
}

InstalledBy installed_by(const std::filesystem::path& program_folder) {
    // The error code overload doesn't throw: a marker that can't be examined counts as absent, and
    // the result is updater.
    std::error_code unknown;
    return std::filesystem::is_regular_file(program_folder / kPackageMarker, unknown) ? InstalledBy::package
                                                                                       : InstalledBy::updater;
}

Result<std::filesystem::path> running_program_folder() {
    TALVOY_TRY(const auto program, running_program_path());
    return program.parent_path();
}

Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {
    if (settings_.platform.empty()) settings_.platform = current_platform();
}

// Has three results: an offer, an empty optional when the manifest's version isn't newer, or a
// failure. Endpoints are tried in order, and the first one with a valid manifest decides, even if
// it has nothing newer or its package address isn't https; the rest aren't asked.
Result<std::optional<UpdateOffer>> Updater::check(std::chrono::milliseconds timeout) {
    TALVOY_TRY(const auto current, config::parse_semver(settings_.current_version));
    // This also guarantees that the loop runs at least once. Each path that goes on to the next
    // endpoint sets last, so reading it after the loop is valid.
    if (settings_.endpoints.empty()) return fail("The updater has no update endpoint configured.");
    const http::Client client(client_settings(settings_, timeout, kMaxManifest));
    // Keeps the failure of the latest endpoint only; earlier ones are overwritten.
    std::optional<Failure> last;
    for (const auto& endpoint : settings_.endpoints) {
        const auto outcome = client.send({"GET", endpoint, {{"Accept", "application/json"}}, std::nullopt});
        if (!outcome.ok()) {
            last = outcome.error().kind == http::TransportError::Kind::body_too_large
                       ? fail("The update manifest is not valid: it is too large.")
                       : fail("Could not reach the update server.");
            continue;
        }
        if (outcome.response().status != 200) {
            last = fail("The update server answered " + status_text(outcome.response().status) + ".");
            continue;
        }
        auto manifest = parse_manifest(outcome.response().body, settings_.platform);
        if (!manifest.ok()) {
            last = manifest.failure();
            continue;
        }
        if (!is_newer(manifest->version, current)) return std::optional<UpdateOffer>();
        if (!https(manifest->url)) return fail("The update package address must use https.");

        auto update = std::make_shared<Update>();
        // The manifest is moved here, so the offer below is filled from update->manifest and no
        // longer from the local variable.
        update->manifest = std::move(*manifest);
        UpdateOffer offer;
        offer.current_version = settings_.current_version;
        offer.version = update->manifest.version_text;
        offer.date = update->manifest.date;
        offer.body = update->manifest.notes;
        offer.raw_json = update->manifest.raw;
        offer.installed_by = settings_.installed_by;
        // Taken after the network work, so a slow server doesn't block calls that look up or close
        // other offers. Each successful check adds a new entry, which stays until close.
        std::lock_guard lock(mutex_);
        offer.rid = next_rid_++;
        updates_.emplace(offer.rid, std::move(update));
        return std::optional<UpdateOffer>(std::move(offer));
    }
    return *last;
}

// Returns a shared reference, so the table's lock is released before the long work on the update
// begins.
std::shared_ptr<Updater::Update> Updater::find(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    const auto it = updates_.find(rid);
    return it == updates_.end() ? nullptr : it->second;
}

// False means the id was unknown or already closed. A running download keeps its own reference and
// goes on, but a later install can't find the offer.
bool Updater::close(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    return updates_.erase(rid) > 0;
}

// The body of every answer goes to the file as it arrives; the answer's status and range are
// checked once it is complete, and a body that turns out not to be a piece is cut off again.
Result<DownloadFile> Updater::fetch_package(const Update& update, const DownloadEvents& events) {
    std::error_code unknown;
    auto folder = settings_.download_folder;
    // With the error code, a missing temporary folder yields an empty path instead of an
    // exception, and the next line falls back to /tmp.
    if (folder.empty()) folder = std::filesystem::temp_directory_path(unknown);
    if (folder.empty()) folder = "/tmp";
    auto created = DownloadFile::create(folder);
    if (!created) return download_failed("the package could not be stored (" + created.error() + ")");
    DownloadFile package = std::move(*created);
    // The first request may be answered with the whole package; later ones only with a piece.
    const http::Client first_client(client_settings(settings_, settings_.piece_timeout, settings_.max_package));
    // The smaller limit stops a server that ignores the range and sends a body larger than a piece
    // in answer to a later request.
    const http::Client piece_client(client_settings(settings_, settings_.piece_timeout, settings_.piece_size));
    // Stays empty until a server states the size or the last piece reveals it; the loop goes on
    // while it is unknown.
    std::optional<std::uint64_t> total;
    bool started = false;
    while (!total || package.size() < *total) {
        const std::uint64_t from = package.size();
        // The end of a Range is inclusive, hence the minus one: with pieces of 1000 bytes, the
        // request at 2000 asks for 2000-2999.
        const std::uint64_t to = from + settings_.piece_size - 1;
        const auto& client = from == 0 ? first_client : piece_client;
        // Set inside the sink and read after send, to tell why the transfer was stopped.
        bool too_large = false, unwritten = false;
        const auto sink = [&](std::string_view bytes) {
            // Tested before appending, so the file doesn't grow beyond max_package even when no
            // length was announced.
            too_large = package.size() + bytes.size() > settings_.max_package;
            unwritten = !too_large && !package.append(bytes);
            return !too_large && !unwritten;
        };
        const auto outcome = client.send(
            {"GET", update.manifest.url, {{"Range", "bytes=" + std::to_string(from) + "-" + std::to_string(to)}},
             std::nullopt},
            {sink, {}});
        // The sink's own reasons are looked at before the transport's, so a storage failure isn't
        // reported as a lost connection.
        if (unwritten) return download_failed("the package could not be stored");
        // The same transport error means two things: the first request is limited by the package
        // size, later ones by the piece size.
        if (too_large || (!outcome.ok() && outcome.error().kind == http::TransportError::Kind::body_too_large))
            return from == 0 || too_large ? package_too_large()
                                          : download_failed("the server sent a piece that does not fit");
        if (!outcome.ok()) return download_failed("the connection to the server failed");
        const auto& response = outcome.response();
        // Counts what this answer added to the file, whatever its status was.
        const std::uint64_t piece = package.size() - from;
        bool last_piece = false;
        if (response.status == 200 && from == 0) {
            // The server sends the whole package at once.
            total = piece;
            last_piece = true;
        } else if (response.status == 206) {
            const std::string* header = response.header("Content-Range");
            // A missing header and an unreadable one both end as an empty range, which is refused
            // below.
            const auto range = header ? parse_content_range(*header) : std::nullopt;
            // The body's own length counts: some servers state a last byte beyond the end.
            if (!range || range->first != from || piece > settings_.piece_size ||
                (range->total && from + piece > *range->total))
                return download_failed("the server sent a piece that does not fit");
            if (range->total) {
                // Pieces of two different files must not be joined, so a total that differs from
                // the earlier one ends the download.
                if (total && *total != *range->total) return download_failed("the package changed while downloading");
                total = range->total;
            }
            // A short piece ends the download only if the total is unknown. If it is known, the
            // next request simply starts where this piece stopped.
            last_piece = piece < settings_.piece_size;
        } else if (response.status == 416 && from > 0 && (!total || from == *total)) {
            // Happens when the total is unknown and the size is an exact multiple of the piece
            // size: after two full pieces of 1000 bytes, the request at 2000 lies past the end.
            // The text of that error answer is already in the file, so it is cut back to 2000.
            if (!package.truncate(from)) return download_failed("the package could not be stored");
            break;
        } else {
            return download_failed("the server answered " + status_text(response.status));
        }
        // A stated total over the limit is refused after the first answer, before Started is sent,
        // rather than after fetching up to the limit.
        if (total && *total > settings_.max_package) return package_too_large();
        if (!started) {
            events({DownloadEvent::Kind::Started, total, 0});
            started = true;
        }
        if (piece > 0) events({DownloadEvent::Kind::Progress, std::nullopt, piece});
        // Comes after the Started event, which therefore reports an unknown length even if this
        // first piece was also the last.
        if (last_piece && !total) total = package.size();
        // Without this, an empty answer would leave the position unchanged and the same request
        // would repeat endlessly.
        if (piece == 0 && total && package.size() < *total) return download_failed("the server sent an empty piece");
    }
    // Says that the bytes have arrived; the signature is checked afterwards, so the download can
    // still fail.
    events({DownloadEvent::Kind::Finished, std::nullopt, 0});
    return package;
}

// Installing renames new files into the program's folder, so it needs to write there.
Result<void> Updater::can_install() const {
    if (settings_.installed_by == InstalledBy::package) return fail(kUpdateByPackage);
    // Creating and renaming entries in a folder takes both write and search permission on it.
    if (::access(settings_.install_folder.c_str(), W_OK | X_OK) != 0)
        return fail("Could not install the update: the folder " + settings_.install_folder.string() +
                    " cannot be written (" + std::strerror(errno) + ").");
    return {};
}

Result<void> Updater::download(std::uint32_t rid, const DownloadEvents& events) {
    const auto update = find(rid);
    if (!update) return fail("This update offer is no longer available.");
    // Checked before the transfer, so a package that couldn't be installed isn't fetched first.
    TALVOY_CHECK(can_install());
    // A second download or an install of the same offer waits here; other offers have their own
    // lock.
    std::lock_guard lock(update->mutex);
    // The key and signature are parsed before fetching, so a malformed one fails without any
    // package traffic.
    TALVOY_TRY(const auto key, minisign::parse_public_key_base64(settings_.pubkey));
    TALVOY_TRY(const auto signature, minisign::parse_signature(update->manifest.signature));
    TALVOY_TRY(const auto package, fetch_package(*update, events));
    // Verifies through the same open descriptor that is unpacked below, so both steps work on one
    // file. The signed comment is consulted only after this, since it proves nothing until the
    // signature holds.
    TALVOY_CHECK(minisign::verify_file(key, signature, package.fd(), package.size()));
    TALVOY_TRY(const auto current, config::parse_semver(settings_.current_version));
    TALVOY_CHECK(check_signed_release(signature.trusted_comment, update->manifest, settings_.platform, current));
    TALVOY_TRY(auto files, read_package_file(package.fd(), settings_.main_program));
    // Stored as the last step: if a repeated download fails, the package from an earlier
    // successful one stays ready.
    update->package = std::move(files);
    return {};
}

Result<void> Updater::install(std::uint32_t rid) {
    const auto update = find(rid);
    if (!update) return fail("This update offer is no longer available.");
    // Checked again, because the folder's permissions may have changed since the download.
    TALVOY_CHECK(can_install());
    std::lock_guard lock(update->mutex);
    if (!update->package) return fail("The update has not been downloaded yet.");
    // On failure the package is kept, so install can be called again without a new download.
    TALVOY_CHECK(install_package(*update->package, settings_.install_folder));
    // Frees the unpacked files. Another install of this offer then needs a new download.
    update->package.reset();
    return {};
}

// The lock is released between the two steps and install looks the id up anew, so closing the
// offer in between makes it fail as no longer available.
Result<void> Updater::download_and_install(std::uint32_t rid, const DownloadEvents& events) {
    TALVOY_CHECK(download(rid, events));
    return install(rid);
}

}  // namespace talvoy::plugins
