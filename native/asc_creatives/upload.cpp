/*
 * Brings one creative into an app's Apple asset library and waits until Apple has processed it.
 * upload takes the lock, checks the input and hands over to Run::go, which asks for the library,
 * derives the staging key from it and reads the journal kept under that key. resume then looks for
 * an asset of an earlier run; what is still missing follows in order: staging the file, reserving
 * the asset, sending the parts, committing and polling. The journal is saved after the reservation
 * and after the commit, so a later call with the same input can go on from there.
 */
#include "asc_creatives/upload.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "asc/guards.h"
#include "asc_creatives/staging.h"
#include "base/blocking.h"
#include "base/bounded_run.h"
#include "base/files.h"
#include "base/hash.h"
#include "base/record.h"
#include "base/utf8.h"

namespace talvoy::asc_creatives {
namespace fs = std::filesystem;
using json::Json;

namespace {

// Null stands for an absent member or a value that is no object, so deep lookups need no checks in
// between. The reference must not outlive value.
const Json& member(const Json& value, const char* key) {
    static const Json kNull;
    if (!value.is_object()) return kNull;
    const auto found = value.find(key);
    return found == value.end() ? kNull : *found;
}

const Json& attribute(const Json& answer, const char* key) { return member(member(member(answer, "data"), "attributes"), key); }

// Without a state the answer is an empty string, which is neither processed nor refused, so poll
// goes on waiting.
std::string state_of(const Json& answer) {
    const Json& state = attribute(answer, "state");
    return state.is_string() ? state.get<std::string>() : std::string();
}

// The first `count` characters (code points) of the text.
std::string first_characters(std::string_view text, std::size_t count) {
    // at counts bytes while n counts characters, so a two-byte letter moves at by 2 and is not cut
    // in half. The minimum of 1 keeps the loop moving where no sequence length is found.
    std::size_t at = 0;
    for (std::size_t n = 0; n < count && at < text.size(); ++n)
        at += std::max<std::size_t>(1, base::utf8_sequence_length(text, at));
    return std::string(text.substr(0, at));
}

bool is_refused(std::string_view state) { return state == "FAILED" || state == "REJECTED"; }

// Runs before the credential is loaded, so bad input causes no request. The checksum has 64
// hexadecimal digits because it is a SHA-256.
Result<void> check_input(const Upload& in) {
    // An empty identifier would read /v1/apps//assetLibrary.
    const bool app_ok = !in.app_id.empty() && std::all_of(in.app_id.begin(), in.app_id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (!app_ok) return fail("Invalid Apple resource identifier");
    const bool checksum_ok = in.checksum.size() == 64 && std::all_of(in.checksum.begin(), in.checksum.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    if (!checksum_ok) return fail("Invalid file checksum");
    if (in.category != "APP_SCREENSHOTS_AND_PREVIEWS" && in.category != "CREATIVE_ASSETS")
        return fail("Invalid asset category");
    TALVOY_CHECK(asc::safe_https_url(in.url));
    return {};
}

void remove_quietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// The size on disk is used twice: as the fileSize of the reservation and as the bound for the
// ranges Apple asks for.
Result<std::uint64_t> staged_size(const fs::path& staged) {
    std::error_code error;
    const auto size = fs::file_size(staged, error);
    if (error) return fail("Missing staged creative");
    return size;
}

// Holds the state of one upload. env_ and in_ are references, so both must outlive the Run. go
// fills library_, reference_name_ and files_ before it calls the steps that use them.
class Run {
public:
    Run(const asc::Environment& env, const Upload& in, asc::AscClient client)
        : env_(env), in_(in), client_(std::move(client)),
          resource_(in.video ? "appAssetLibraryVideos" : "appAssetLibraryImages") {}

    Result<Json> go(const fs::path& base);

private:
    bool has_id() const { return member(journal_, "id").is_string(); }
    // Needs has_id() to be true, since it does not check the member itself; asset_path has the
    // same condition.
    std::string id() const { return journal_["id"].get<std::string>(); }
    Result<std::string> asset_path() const { return asc::id_path("/v1/" + resource_ + "/", id()); }

    Result<void> find_by_reference();
    Result<std::optional<Json>> read_journaled();
    Result<std::optional<Json>> resume();
    Result<void> reserve();
    Result<void> send_parts(const std::shared_ptr<const http::Client>& uploads);
    Result<http::Request> part_request(int fd, std::uint64_t size, const Json& operation);
    Result<void> commit();
    Result<Json> poll();
    // The staged copy has served its purpose once Apple has processed the asset. The journal
    // stays, so a repeated upload finds the asset by its identifier.
    Json processed(Json answer) {
        remove_quietly(files_.staged);
        return answer;
    }

    const asc::Environment& env_;
    const Upload& in_;
    asc::AscClient client_;
    std::string resource_;
    std::string library_;
    std::string reference_name_;
    StagingFiles files_;
    Json journal_ = Json::object();
};

Result<void> Run::find_by_reference() {
    TALVOY_TRY(const auto path, asc::id_path("/v1/appAssetLibraries/", library_,
                                             in_.video ? "/videos?limit=200" : "/images?limit=200"));
    TALVOY_TRY(const auto assets, client_.all(path));
    for (const auto& asset : assets) {
        const Json& name = member(member(asset, "attributes"), "referenceName");
        // The reference name contains the staging key, so an equal name means the same checksum,
        // category, kind and preview frame.
        if (!name.is_string() || name.get<std::string>() != reference_name_) continue;
        // Starts from an empty object so that a "committed" mark of another asset does not carry
        // over.
        journal_ = Json::object();
        journal_["id"] = member(asset, "id");
        journal_["reservation"] = asset;
        return write_journal(files_.journal, journal_);
    }
    // Finding nothing is no failure; resume notices it through has_id().
    return {};
}

// What Apple holds for the journal's asset. An answer ends the run; an asset Apple no longer
// knows is forgotten, so the run looks for it by name or reserves anew.
Result<std::optional<Json>> Run::read_journaled() {
    TALVOY_TRY(const auto path, asset_path());
    auto answer = client_.request("GET", path);
    if (!answer.ok()) {
        // A 404 alone means that the asset is gone. Any other failure ends the run, as forgetting
        // the asset after a passing fault could lead to a second reservation.
        if (answer.failure().status != 404) return fail(answer.failure().message);
        // "committed" has to go as well, or send_parts would skip the parts of the asset that
        // replaces this one.
        for (const char* key : {"id", "reservation", "committed"}) journal_.erase(key);
        return std::optional<Json>();
    }
    const std::string state = state_of(answer.value());
    if (is_processed(state)) return std::optional<Json>(processed(std::move(answer.value())));
    if (is_refused(state)) return fail(rejection(answer.value(), in_.file_name));
    if (state == "ARCHIVED") return fail("This file is archived in Apple. Unarchive it in Asset Library before retrying.");
    // Apple already has the parts, even if the journal was not saved after the commit. With the
    // mark set, send_parts returns at once and go proceeds to polling.
    if (state == "UPLOAD_COMPLETE") journal_["committed"] = true;
    journal_["reservation"] = member(answer.value(), "data");
    return std::optional<Json>();
}

// The journal's asset, found again by its reference name when the journal lost it.
Result<std::optional<Json>> Run::resume() {
    // Two passes cover a stale journal: the first finds its asset gone and forgets it, the second
    // searches by name. If that one has vanished too, the loop ends without an asset and go
    // reserves a new one.
    for (int pass = 0; pass < 2; ++pass) {
        if (!has_id()) TALVOY_CHECK(find_by_reference());
        if (!has_id()) return std::optional<Json>();
        TALVOY_TRY(auto done, read_journaled());
        // An empty result with an identifier still set means that the asset exists but is
        // unfinished, so go skips the reservation.
        if (done || has_id()) return done;
    }
    return std::optional<Json>();
}

// Needs the staged file, whose size Apple is told here and against which part_request later checks
// each range.
Result<void> Run::reserve() {
    TALVOY_TRY(const auto size, staged_size(files_.staged));
    Json attributes = Json::object();
    attributes["category"] = in_.category;
    attributes["fileName"] = in_.file_name;
    attributes["fileSize"] = size;
    attributes["referenceName"] = reference_name_;
    if (in_.preview_frame_time_code) attributes["previewFrameTimeCode"] = *in_.preview_frame_time_code;
    Json data = Json::object();
    data["type"] = resource_;
    data["attributes"] = std::move(attributes);
    data["relationships"] = {{"assetLibrary", {{"data", {{"type", "appAssetLibraries"}, {"id", library_}}}}}};
    TALVOY_TRY(auto answer, client_.json("POST", "/v1/" + resource_, Json{{"data", std::move(data)}}));
    // If data has no identifier, null is stored, which has_id() counts as none, and send_parts
    // then stops with its own text.
    journal_["id"] = member(answer, "data").value("id", Json());
    journal_["reservation"] = member(answer, "data");
    // Saved before the first part goes out, so that a run that breaks off during the upload leaves
    // the identifier behind.
    return write_journal(files_.journal, journal_);
}

// Checks one upload operation from Apple's answer and reads its bytes from fd; the sending is left
// to the piece built in send_parts.
Result<http::Request> Run::part_request(int fd, std::uint64_t size, const Json& operation) {
    const auto offset = asc::unsigned_value(member(operation, "offset"));
    if (!offset) return fail("Missing upload offset");
    const auto length = asc::unsigned_value(member(operation, "length"));
    if (!length) return fail("Missing upload length");
    // The second test guards the sum against wrapping: an offset of 2^64 - 1 with length 2 would
    // add up to 1 and seem to fit. With a size of 10, offset 6 and length 4 pass, while length 5
    // is refused.
    if (*length > kMaxPartBytes || *offset > std::numeric_limits<std::uint64_t>::max() - *length ||
        *offset + *length > size)
        return fail("Invalid Apple upload range");
    const Json& url = member(operation, "url");
    if (!url.is_string()) return fail("Missing upload URL");
    TALVOY_TRY(const auto target, asc::safe_https_url(url.get<std::string>()));
    const Json& method = member(operation, "method");
    // An absent method is taken as PUT, which is the method the request uses in either case.
    if (!method.is_null() && method != "PUT") return fail("Unsupported Apple upload method");

    http::Request request{"PUT", target.text, {}, std::nullopt};
    const Json& headers = member(operation, "requestHeaders");
    if (headers.is_array()) {
        for (const auto& header : headers) {
            const Json& name = member(header, "name");
            const Json& value = member(header, "value");
            // Name and value go out as Apple gave them, so both must be well formed. One bad
            // header fails the part, since sending it without that header would not be the request
            // Apple described.
            if (!name.is_string() || !value.is_string() || !http::is_token(name.get<std::string>()) ||
                !http::is_header_value(value.get<std::string>()))
                return fail("Invalid upload header");
            request.headers.push_back({name.get<std::string>(), value.get<std::string>()});
        }
    }
    // Read last, so that an operation refused above costs no file access.
    TALVOY_TRY(auto bytes, read_part(fd, *offset, *length));
    request.body = std::move(bytes);
    return request;
}

// Tells Apple that the parts are complete. The mark is set after the PATCH succeeded, so a failed
// one does not make a later run believe that the upload was finished.
Result<void> Run::commit() {
    TALVOY_TRY(const auto path, asset_path());
    const Json body = {{"data", {{"type", resource_}, {"id", journal_["id"]}, {"attributes", {{"uploaded", true}}}}}};
    TALVOY_CHECK(client_.json("PATCH", path, body));
    journal_["committed"] = true;
    return write_journal(files_.journal, journal_);
}

// Apple's upload operations are independent: up to kPartsInFlight go out at once. Nothing is
// recorded per part: a later run reads the asset again and sends every part of the reservation
// Apple answers then, since a fresh reservation may carry new upload operations.
Result<void> Run::send_parts(const std::shared_ptr<const http::Client>& uploads) {
    if (!has_id()) return fail("Missing Apple upload ID");
    // Set by an earlier commit or by read_journaled. An absent mark is null, which does not equal
    // true.
    if (member(journal_, "committed") == true) return {};
    const Json& operations = member(member(member(journal_, "reservation"), "attributes"), "uploadOperations");
    if (!operations.is_array()) return fail("Apple is processing the upload. Refresh Asset Library and retry shortly.");
    TALVOY_TRY(const auto size, staged_size(files_.staged));
    const int fd = ::open(files_.staged.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("Cannot open creative");
    base::BoundedRun run;
    run.count = operations.size();
    run.in_flight = kPartsInFlight;
    run.prepare = [&](std::size_t index) -> Result<base::Piece> {
        TALVOY_TRY(auto request, part_request(fd, size, operations[index]));
        // The piece owns its request with the bytes and shares the client, so it needs neither fd
        // nor the operations once it has been prepared.
        return base::Piece([uploads, request = std::move(request)](const std::atomic<bool>& stopping) -> Result<void> {
            http::Watch watch;
            // Lets a transfer that is under way break off when the stopping flag is raised.
            watch.abort = [&stopping] { return stopping.load(); };
            const auto outcome = uploads->send(request, watch);
            if (!outcome.ok()) return fail("Upload interrupted. Retry to resume.");
            if (outcome.response().status >= 400) return fail("Apple refused an upload part. Retry to refresh the reservation.");
            return {};
        });
    };
    const auto sent = base::run_bounded(base::Executor::shared(), run);
    ::close(fd);
    // Looked at after the close, so that a failed part does not leak the descriptor. commit is
    // reached when the bounded run reports success.
    TALVOY_CHECK(sent);
    return commit();
}

// Asks for the state until it is processed or refused, with a pause after each other answer. When
// the polls run out, the journal and the staged copy stay for the next call.
Result<Json> Run::poll() {
    TALVOY_TRY(const auto path, asset_path());
    for (int polls = 0; polls < kMaxPolls; ++polls) {
        TALVOY_TRY(auto answer, client_.json("GET", path));
        const std::string state = state_of(answer);
        if (is_processed(state)) return processed(std::move(answer));
        if (is_refused(state)) return fail(rejection(answer, in_.file_name));
        env_.clock.sleep_for(kPollPause);
    }
    return fail("Apple is still processing the asset. It is saved in Asset Library; refresh or retry later.");
}

// The same client serves the download of the creative and the sending of its parts.
Result<std::shared_ptr<const http::Client>> upload_client(const http::Network& network) {
    http::Settings settings;
    settings.total_timeout = kUploadTimeout;
    settings.max_body_bytes = kMaxCreativeBytes;
    settings.network = network;
    settings.only_given_headers = true;  // parts carry exactly the headers Apple named
    // Turns an exception during construction into a failed Result, the form go expects.
    try {
        return std::shared_ptr<const http::Client>(std::make_shared<const http::Client>(std::move(settings)));
    } catch (...) {
        return fail("Cannot initialize upload client");
    }
}

Result<Json> Run::go(const fs::path& base) {
    // app_id is put into the path as it is; check_input has already limited its characters and
    // refused an empty one.
    TALVOY_TRY(const auto library, client_.json("GET", "/v1/apps/" + in_.app_id + "/assetLibrary"));
    const Json& library_id = member(member(library, "data"), "id");
    if (!library_id.is_string()) return fail("Apple did not return an asset library");
    library_ = library_id.get<std::string>();

    // The key depends on the library, which is why Apple is asked before the journal can be looked
    // up.
    const std::string key = staging_key(library_, in_);
    reference_name_ = std::string(kReferencePrefix) + key;
    const fs::path folder = base / kStagingFolder;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail("Cannot create upload folder");
    files_ = staging_files(folder, key);
    // A missing or unreadable journal is no failure: journal_ stays an empty object, and resume
    // searches by reference name instead.
    if (auto text = base::read_file(files_.journal)) {
        auto read = json::parse(*text);
        if (read && read->is_object()) journal_ = std::move(*read);
    }

    TALVOY_TRY(auto done, resume());
    if (done) return std::move(*done);
    TALVOY_TRY(const auto uploads, upload_client(env_.network));
    // An existing staged file was renamed after its checksum matched, so it is not downloaded
    // again. This must come before reserve, which needs the file's size.
    if (!fs::exists(files_.staged, error))
        TALVOY_CHECK(stage_creative(*uploads, in_.url, files_, in_.checksum, kMaxCreativeBytes));
    if (!has_id()) TALVOY_CHECK(reserve());
    TALVOY_CHECK(send_parts(uploads));
    return poll();
}

}  // namespace

// Checks that the members are there and have the right shape; check_input judges their values
// later.
Result<Upload> read_upload(const Json& value) {
    json::RecordReader r(value, "Upload",
                         {"credentialId", "appId", "url", "fileName", "checksum", "category", "video", "previewFrameTimeCode"});
    Upload out;
    r.required("credentialId", out.credential_id);
    r.required("appId", out.app_id);
    r.required("url", out.url);
    r.required("fileName", out.file_name);
    r.required("checksum", out.checksum);
    r.required("category", out.category);
    r.required("video", out.video);
    r.optional("previewFrameTimeCode", out.preview_frame_time_code);
    return r.finish(std::move(out));
}

// The same content with the same settings in the same library gives the same key, and thereby the
// same files and reference name. URL and file name are left out, so a new link to an unchanged
// file still finds the earlier upload. A change to this text would cut the tie to existing
// journals and assets.
std::string staging_key(std::string_view library_id, const Upload& in) {
    std::string text(library_id);
    text += ":" + in.checksum + ":" + in.category + ":" + (in.video ? "true" : "false") + ":" +
            in.preview_frame_time_code.value_or("");
    return base::sha256_hex(text);
}

Result<Json> upload(const asc::Environment& env, const fs::path& base, const Upload& input) {
    // Locked later on purpose, so that the BlockingScope covers the wait and not the upload. The
    // lock is held until the function returns, which keeps two runs from working on the same
    // journal.
    std::unique_lock lock(UPLOAD_LOCK, std::defer_lock);
    {
        base::BlockingScope waiting;
        lock.lock();
    }
    TALVOY_CHECK(check_input(input));
    TALVOY_TRY(auto client, asc::AscClient::load(env, input.credential_id));
    Run run(env, input, std::move(client));
    return run.go(base);
}

// Writes a temporary file beside the journal and renames it over the old one, so that a crash
// leaves either the old or the new journal whole.
Result<void> write_journal(const fs::path& path, const Json& journal) {
    std::string text;
    try {
        text = json::compact(journal);
    } catch (...) {
        return fail("Invalid upload state");
    }
    fs::path temporary = path;
    temporary.replace_extension("tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail("Cannot save upload state");
    // The content is flushed before the rename; otherwise the journal's name could lead to an
    // incomplete file after a power failure.
    const bool written = base::write_all(fd, text) == 0 && ::fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is released even when the write
    // failed.
    if (::close(fd) != 0 || !written) {
        remove_quietly(temporary);
        return fail("Cannot save upload state");
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("Cannot commit upload state");
    // The rename is a change to the folder, so the folder is synced as well.
    base::sync_folder(path.parent_path());
    return {};
}

// Builds the text for a refused asset from two places in the answer. For "a.mp4" with the
// descriptions "Too short" and "Wrong codec" it reads "Apple could not process a.mp4: Too short
// Wrong codec".
std::string rejection(const Json& answer, std::string_view file_name) {
    std::vector<std::string> texts;
    const std::array<const Json*, 2> lists = {&attribute(answer, "stateDetails"),
                                              &member(attribute(answer, "assetDeliveryState"), "errors")};
    for (const Json* list : lists) {
        if (!list->is_array()) continue;
        for (const auto& item : *list) {
            const Json& description = member(item, "description");
            const Json& code = member(item, "code");
            // The code is the fallback when there is no description in words; an entry with
            // neither is skipped.
            const Json& chosen = description.is_string() ? description : code;
            if (!chosen.is_string()) continue;
            const std::string text(base::trim_white_space(chosen.get<std::string>()));
            if (text.empty() || std::find(texts.begin(), texts.end(), text) != texts.end()) continue;
            texts.push_back(first_characters(text, 300));
        }
    }
    // With the cut at 300 characters above, this bounds the message to three texts of limited
    // length.
    if (texts.size() > 3) texts.resize(3);
    const std::string name(file_name);
    if (texts.empty()) return "Apple could not process " + name + ". Check Asset Library for details.";
    std::string joined;
    for (const auto& text : texts) joined += (joined.empty() ? "" : " ") + text;
    return "Apple could not process " + name + ": " + joined;
}

// The review states count too: an asset that has got that far needs no more waiting, and both poll
// and read_journaled then end the run with the answer.
bool is_processed(std::string_view state) {
    static constexpr std::array<std::string_view, 7> kProcessed = {
        "COMPLETE", "ACCEPTED", "APPROVED", "IN_REVIEW", "READY_FOR_REVIEW", "WAITING_FOR_REVIEW", "PREPARE_FOR_SUBMISSION"};
    return std::find(kProcessed.begin(), kProcessed.end(), state) != kProcessed.end();
}

}  // namespace talvoy::asc_creatives
