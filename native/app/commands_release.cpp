// App Store creatives, build files and upload, and the App Store release.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "app/command_helpers.h"
#include "app/commands.h"
#include "app/native_state.h"
#include "app/placeholder.h"
#include "app/store_environment.h"
#include "asc_creatives/proxy.h"
#include "asc_creatives/upload.h"
#include "asc_release/review.h"
#include "asc_release/status.h"
#include "build_files/approve.h"
#include "build_files/find.h"
#include "build_files/inspect.h"
#include "build_upload/helpers.h"
#include "build_upload/prepare.h"
#include "jobs/native_jobs.h"
#include "project/linked_roots.h"
#include "system/user_dirs.h"

namespace talvoy::app {
namespace {

namespace fs = std::filesystem;
using build_files::LocalBuild;

// The error_code overload keeps a path that cannot be examined from throwing. It counts as no
// directory, and the callers carry on from there.
bool is_directory(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

// Starting from an explicit array makes an empty search answer [] instead of null.
json::Json to_json(const std::vector<LocalBuild>& builds) {
    json::Json out = json::Json::array();
    for (const auto& build : builds) out.push_back(build_files::to_json(build));
    return out;
}

// The folder to search and how deep: Downloads itself, or the linked project folder.
Result<std::pair<fs::path, int>> search_start(Invocation& call, const build_files::FindLocalBuildsInput& input) {
    // The downloads flag wins: when it is set, input.root is not looked at, even if one was sent.
    if (input.downloads) {
        const auto downloads = system::downloads_folder(system::process_environment());
        if (!downloads) return fail("Could not find the Downloads folder");
        return std::pair{*downloads, build_files::kDownloadsDepth};
    }
    if (!input.root) return fail("Link the project folder first");
    // A root must pass the linked-roots check before the disk is asked about it, so an unlinked
    // path fails here whether or not it exists.
    TALVOY_TRY(auto roots, call.state<project::linked_roots::LinkedRoots>("roots"));
    TALVOY_CHECK(roots->require(*input.root));
    if (!is_directory(*input.root)) return fail("The project folder was not found");
    return std::pair{fs::path(*input.root), build_files::kProjectDepth};
}

Result<Reply> find_local_builds(Invocation& call) {
    TALVOY_TRY(const auto input, call.arg<build_files::FindLocalBuildsInput>(
                                     "input", build_files::read_find_local_builds_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(const auto start, search_start(call, input));
    // Only the exact words "ipa" and "aab" narrow the search. Any other kind, such as "apk",
    // leaves the filter empty and is not an error, whereas pick_build_file refuses it.
    std::optional<std::string> kind;
    if (input.kind == "ipa" || input.kind == "aab") kind = input.kind;
    // The lambda borrows start and kind from this frame, which relies on blocking handing back its
    // result before the function goes on.
    TALVOY_TRY(const auto builds,
               blocking(call, "Could not look for builds", [&]() -> Result<std::vector<LocalBuild>> {
                   return build_files::find(start.first, kind, start.second);
               }));
    // Approval comes before the reply because start_build_upload and mcp_build_digest refuse a
    // path that is not in approved_builds. If approval fails, the list is not returned.
    TALVOY_CHECK(build_files::approve_builds(state->approved_builds, builds));
    return to_json(builds);
}

// Lets the user choose one build and approves it the way find_local_builds approves its finds, so
// the answer can go straight to start_build_upload. The kind decides the dialog's file filter and
// has to be one of the two known words.
Result<Reply> pick_build_file(Invocation& call) {
    TALVOY_TRY(const auto kind, call.arg<std::string>("kind"));
    TALVOY_TRY(const auto root, call.optional_arg<std::string>("root"));
    plugins::PickRequest request;
    if (kind == "ipa") request.filters.push_back({"App Store build", {"ipa"}});
    else if (kind == "aab") request.filters.push_back({"Android App Bundle", {"aab"}});
    else return fail("Unknown build type");
    // The root is only a hint for where the dialog opens. A missing or vanished folder is dropped
    // without an error.
    if (root && is_directory(*root)) request.start_folder = fs::path(*root);
    TALVOY_TRY(auto state, call.state<NativeState>("state"));

    TALVOY_TRY(const auto file, pick_one(call, std::move(request), "file"));
    // No chosen file answers null, and nothing is inspected or approved.
    if (!file) return nullptr;
    // The path is copied into the lambda, so the work does not depend on the optional it came
    // from.
    TALVOY_TRY(auto build, blocking(call, "Could not read the build file",
                                    [path = *file]() { return build_files::inspect(path); }));
    // The single build is wrapped in a list to share the approval step with the folder search.
    TALVOY_CHECK(build_files::approve_builds(state->approved_builds, {build}));
    return build_files::to_json(build);
}

// Stores an approved build's upload with its job in one transaction and starts the job's run.
Result<Reply> start_build_upload(Invocation& call) {
    TALVOY_TRY(const auto input, call.arg<build_upload::StartBuildUploadInput>(
                                     "input", build_upload::read_start_build_upload_input));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    std::error_code error;
    // canonical needs the file to exist and resolves links and dot segments, so the lookup below
    // compares one spelling. For example, /builds/old/../app.ipa is looked up as /builds/app.ipa
    // when old is a plain folder.
    const auto canonical = fs::canonical(input.path, error);
    if (error) return fail("The build file was not found");
    // The approved set is read only inside this callback. Its failure becomes the command's
    // answer, before anything is prepared or stored.
    TALVOY_CHECK(state->approved_builds.with("Build state is unavailable", [&](const PathSet& approved) -> Result<void> {
        if (!approved.contains(canonical)) return fail("Choose the build file again");
        return {};
    }));
    const fs::path jobs_db = state->jobs_db;
    // prepare runs first and supplies both the upload record and the job type, so a build that
    // cannot be prepared leaves no job behind. The input and the database path are captured by
    // copy because the work is handed to blocking.
    TALVOY_TRY(const auto started,
               blocking(call, "Could not start the upload", [input, jobs_db]() -> Result<jobs::StartedBuildUpload> {
                   TALVOY_TRY(const auto prepared, build_upload::prepare(input));
                   return jobs::start_build_upload(jobs_db, build_upload::to_json(prepared.upload), prepared.job_type);
               }));
    Services& services = call.services();
    // The run is started only once the job is stored, because it is given the stored job's id and
    // the database to find it in. The reply below is the job as recorded then, not the result of
    // the upload.
    start_job(services.executor, services.job_executors, started.job.type, jobs_db, started.job.id,
              state->recovery_dir);
    return models::to_json(started.job);
}

// A review or release command: reads its input, then runs `body` with the App Store Connect
// environment and answers its record as JSON.
template <class Input, class Output>
Handler release_command(Result<Input> (*reader)(const json::Json&),
                        Result<Output> (*body)(const asc::Environment&, const Input&)) {
    // The handler copies both function pointers, so it stays valid after release_command returns.
    // Input and Output are deduced from the pair, so a reader that does not fit its body fails to
    // compile.
    return [reader, body](Invocation& call) -> Result<Reply> {
        TALVOY_TRY(const auto input, call.arg<Input>("input", reader));
        TALVOY_TRY(const auto output,
                   with_store_environment<Output>(call, [input, body](const asc::Environment& env) { return body(env, input); }));
        // The overload of to_json is chosen by Output, so each record type passed through here
        // needs one in asc_release.
        return asc_release::to_json(output);
    };
}

// Does not go through release_command because send already yields a JSON document, which is
// returned as it is.
Result<Reply> asc_creative_request(Invocation& call) {
    TALVOY_TRY(const auto request, call.arg<asc_creatives::Request>("input", asc_creatives::read_request));
    TALVOY_TRY(auto document, with_store_environment<json::Json>(call, [request](const asc::Environment& env) {
                   return asc_creatives::send(env, request);
               }));
    return document;
}

// The digest of an approved build, for the agents' upload tools.
Result<Reply> mcp_build_digest(Invocation& call) {
    TALVOY_TRY(const auto path, call.arg<std::string>("path"));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    std::error_code error;
    // The path is resolved as in start_build_upload, so both commands ask the approved set the
    // same question.
    const auto canonical = fs::canonical(path, error);
    if (error) return fail("Build not found");
    TALVOY_CHECK(state->approved_builds.with("Build state unavailable", [&](const PathSet& approved) -> Result<void> {
        if (!approved.contains(canonical)) return fail("Choose the build file in Talvoy first");
        return {};
    }));
    // The digest is taken from the resolved path that was just checked, not from the text the
    // caller sent.
    TALVOY_TRY(const auto digest, blocking(call, "Could not read approved build",
                                           [canonical]() { return build_upload::file_sha256(canonical); }));
    return digest;
}

// Puts one exported creative into the app's asset library, staged under the recovery folder.
Result<Reply> upload_asc_creative(Invocation& call) {
    TALVOY_TRY(const auto input, call.arg<asc_creatives::Upload>("input", asc_creatives::read_upload));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The folder is copied out of the state so that the lambda holds its own path and not a
    // reference to the shared state.
    const fs::path base = state->recovery_dir;
    TALVOY_TRY(auto document, with_store_environment<json::Json>(call, [input, base](const asc::Environment& env) {
                   return asc_creatives::upload(env, base, input);
               }));
    return document;
}

}  // namespace

// The names in braces match the argument keys the handlers read, such as "kind" and "root" for
// pick_build_file; a renamed argument has to change in both places. All these commands are Async,
// as they wait on the disk, the network or a dialog.
void add_release_commands(CommandTable& t) {
    t.add("asc_creative_request", Mode::Async, asc_creative_request, {"input"});
    t.add("upload_asc_creative", Mode::Async, upload_asc_creative, {"input"});
    t.add("get_apple_release_status", Mode::Async,
          release_command(asc_release::read_apple_release_status_input, asc_release::get_status), {"input"});
    t.add("submit_apple_review", Mode::Async,
          release_command(asc_release::read_submit_apple_review_input, asc_release::submit), {"input"});
    t.add("cancel_apple_review", Mode::Async,
          release_command(asc_release::read_cancel_apple_review_input, asc_release::cancel), {"input"});
    t.add("release_apple_version", Mode::Async,
          release_command(asc_release::read_release_apple_version_input, asc_release::release), {"input"});
    t.add("find_local_builds", Mode::Async, find_local_builds, {"input"});
    t.add("pick_build_file", Mode::Async, pick_build_file, {"kind", "root"});
    t.add("start_build_upload", Mode::Async, start_build_upload, {"input"});
    t.add("mcp_build_digest", Mode::Async, mcp_build_digest, {"path"});
}

}  // namespace talvoy::app
