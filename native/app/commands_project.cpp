// The linked project folder: folders, documents, analysis, manifests, icons, splash and
// app-link set-up, images. File work runs on the blocking pool.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>

#include "app/command_helpers.h"
#include "app/commands.h"
#include "app/native_state.h"
#include "image_library/image_calls.h"
#include "plugins/dialogs.h"
#include "project/app_links.h"
#include "project/app_manifests.h"
#include "project/folders.h"
#include "project/images.h"
#include "project/linked_roots.h"
#include "project/paths.h"
#include "project/project_files.h"
#include "project/project_icon.h"
#include "project/splash.h"

namespace talvoy::app {
namespace {

namespace fs = std::filesystem;
using project::linked_roots::LinkedRoots;

// Passed to `approved_project_files.with` by both commands that use the approved set, so they
// report a failed access in the same words.
constexpr std::string_view kApprovalsUnavailable = "Folder approval state is unavailable";
constexpr std::string_view kFolderUnreadable = "Could not read the project folder";
constexpr std::string_view kTaskEnded = "The task ended before giving its answer.";  // the pool's own wording

// An unset HOME gives an empty optional, because building a string from a null pointer is
// undefined behaviour. The folder checks then run without a known home.
std::optional<std::string> home_folder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr) return std::nullopt;
    return std::string(home);
}

// Passes a project folder through the linked folders' gate; the text as given goes on.
Result<void> gate(Invocation& call, const std::string& root) {
    // The linked folders are shared state, so a folder approved by one command is known to the
    // later ones that ask here.
    TALVOY_TRY(auto roots, call.state<LinkedRoots>("roots"));
    auto required = roots->require(root);
    // Just the pass or fail is used, and the path that `require` returns is dropped.
    // `scan_app_link_files` wants that path and so calls `require` itself.
    if (!required) return required.failure();
    return {};
}

// The "root" argument, passed through the gate.
Result<std::string> required_root(Invocation& call) {
    TALVOY_TRY(std::string root, call.arg<std::string>("root"));
    // The check comes before the return, so a handler that holds a root from this function knows
    // it has passed the gate.
    TALVOY_CHECK(gate(call, root));
    return root;
}

// Shared by the two folder commands, so both open the same kind of dialog.
plugins::PickRequest folder_request() {
    plugins::PickRequest request;
    request.folder = true;
    return request;
}

// Without a start folder the request leaves the place to the dialog. `pick_project_file` passes
// the project root, and `import_policy_file` passes none.
plugins::PickRequest document_request(std::optional<fs::path> start) {
    plugins::PickRequest request;
    request.start_folder = std::move(start);
    request.filters.push_back({"Documents", {"md", "markdown", "txt", "html", "htm"}});
    return request;
}

// Lets the user pick a folder, scans it, and then links it and records which of the files found
// may be read later. `read_approved_project_files` depends on the set stored here.
// `pick_project_folder` links a folder too but does not scan it or change that set.
Result<Reply> choose_project_folder(Invocation& call) {
    // Both states are fetched before the dialog opens, so a missing one fails the command before
    // the user is asked anything.
    TALVOY_TRY(auto roots, call.state<LinkedRoots>("roots"));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    TALVOY_TRY(const auto folder, pick_one(call, folder_request(), "folder"));
    // No choice is not an error: the answer is null and the earlier folder and approvals stay as
    // they were.
    if (!folder) return nullptr;
    // Carries the scan and the approved paths out of the task together, since a task returns one
    // value.
    struct Scanned {
        project::folders::FolderScanResult result;
        PathSet approved;
    };
    TALVOY_TRY(auto scanned, blocking(call, "Could not scan the selected folder", [folder]() -> Result<Scanned> {
                   TALVOY_TRY(auto result, project::folders::scan(*folder, home_folder()));
                   PathSet approved;
                   // Approval is stored by canonical path, with links and ".." resolved, so a file
                   // has one entry however its path was written. For example, "/p/a/../b.md" and
                   // "/p/b.md" lead to the same entry when "/p/a" is a plain folder.
                   for (const auto& candidate : result.candidates) {
                       std::error_code ec;
                       auto canonical = fs::canonical(candidate.path, ec);
                       // A candidate that cannot be resolved, such as one deleted since the scan,
                       // is left out of the approved set without failing the command. It still
                       // appears in the scan result.
                       if (!ec) approved.insert(std::move(canonical));
                   }
                   return Scanned{std::move(result), std::move(approved)};
               }));
    // Approved after the scan, so a folder whose scan fails is not linked by this command.
    TALVOY_CHECK(roots->approve(*folder));
    // The new set replaces the old one instead of being merged into it, so files approved for the
    // folder chosen before are no longer approved unless they are found again.
    TALVOY_CHECK(state->approved_project_files.with(std::string(kApprovalsUnavailable), [&](PathSet& set) -> Result<void> {
        set = std::move(scanned.approved);
        return {};
    }));
    return scanned.result.to_json();
}

Result<Reply> pick_project_folder(Invocation& call) {
    TALVOY_TRY(auto roots, call.state<LinkedRoots>("roots"));
    TALVOY_TRY(const auto folder, pick_one(call, folder_request(), "folder"));
    if (!folder) return nullptr;
    // The lambda uses `folder` and `roots` by reference, which needs `blocking` to wait for the
    // task, as it must to return the result checked here.
    TALVOY_CHECK(blocking(call, "Could not access the selected folder", [&]() -> Result<void> {
        const auto canonical = project::paths::canonical(*folder);
        // The test uses the resolved path, so a link that points at the home folder is judged by
        // its target and not by its own name.
        if (canonical && project::folders::is_whole_disk_or_home(*canonical, home_folder()))
            return fail(std::string(project::folders::kWholeDisk));
        return roots->approve(*folder);
    }));
    // The reply is the path as it was picked, not the resolved one used for the test.
    return json::Json(project::paths::text(*folder));
}

Result<Reply> read_project_file(Invocation& call) {
    TALVOY_TRY(const auto root, call.arg<std::string>("root"));
    TALVOY_TRY(const auto path, call.arg<std::string>("path"));
    // The gate stands before the task, so for a folder that is not linked no file is opened.
    TALVOY_CHECK(gate(call, root));
    TALVOY_TRY(const auto file, blocking(call, "Could not read the linked file",
                                         [&] { return project::project_files::read(root, path); }));
    return file.to_json();
}

Result<Reply> write_project_file(Invocation& call) {
    TALVOY_TRY(const auto root, call.arg<std::string>("root"));
    TALVOY_TRY(const auto path, call.arg<std::string>("path"));
    TALVOY_TRY(const auto content, call.arg<std::string>("content"));
    // All three arguments are decoded before this point and the write comes after it, so a
    // malformed call or a refused folder leaves the file as it was.
    TALVOY_CHECK(gate(call, root));
    TALVOY_CHECK(blocking(call, "Could not write the linked file",
                          [&] { return project::project_files::write(root, path, content); }));
    return nullptr;
}

Result<Reply> pick_project_file(Invocation& call) {
    TALVOY_TRY(const auto root, required_root(call));
    // The root has passed the gate by now and serves as the start folder of the dialog.
    TALVOY_TRY(const auto file, pick_one(call, document_request(fs::path(root)), "file"));
    if (!file) return nullptr;
    // The dialog gives a full path, while the file commands take a root and a path within it.
    // `relative_to` makes that second form from the choice, and fails if it cannot.
    TALVOY_TRY(auto relative, blocking(call, "The selected file is no longer available",
                                       [&] { return project::project_files::relative_to(root, *file); }));
    return json::Json(std::move(relative));
}

// Takes no root and so does not use the gate: the file is the one the user picks in the dialog,
// and the caller cannot name a path.
Result<Reply> import_policy_file(Invocation& call) {
    TALVOY_TRY(const auto file, pick_one(call, document_request(std::nullopt), "file"));
    if (!file) return nullptr;
    TALVOY_TRY(const auto imported, blocking(call, "Could not read the selected file",
                                             [&] { return project::project_files::import_policy(*file); }));
    return imported.to_json();
}

Result<Reply> read_approved_project_files(Invocation& call) {
    TALVOY_TRY(const auto paths, call.arg<std::vector<std::string>>("paths"));
    TALVOY_TRY(auto state, call.state<NativeState>("state"));
    // The task already yields a complete reply, so its result is returned directly without being
    // unpacked.
    return blocking(call, "Could not inspect approved file", [&]() -> Result<Reply> {
        // All the paths are read inside one `with` call, so they are tested against one and the
        // same set. The reading is part of that call, which makes it last as long as the files
        // take.
        return state->approved_project_files.with(std::string(kApprovalsUnavailable), [&](PathSet& approved) -> Result<Reply> {
            json::Json parts = json::Json::array();
            for (const auto& path : paths) {
                // The first path that fails ends the command, and the parts gathered before it are
                // dropped, so a reply covers the full list of paths.
                TALVOY_TRY(const auto read, project::folders::read_approved(path, approved));
                // One file can give several parts, and the reply is a single flat list in the
                // order of the paths. Two paths that give one and two parts produce an array of
                // three.
                for (const auto& part : read) parts.push_back(part.to_json());
            }
            return parts;
        });
    });
}

// The reader is a template argument, so each instance is an ordinary function that fits the
// command table. A new kind of manifest needs a reader and a table entry, not another handler.
template <auto Reader>
Result<Reply> read_manifests(Invocation& call) {
    TALVOY_TRY(const auto root, required_root(call));
    // The declared return type makes the task give a Result whatever form the reader's own return
    // value has, as long as it converts.
    TALVOY_TRY(const auto found, blocking(call, kFolderUnreadable, [&]() -> Result<std::vector<project::app_manifests::Manifest>> {
                   return Reader(fs::path(root));
               }));
    return project::app_manifests::to_json(found);
}

// Null stands for three cases: the root is not a directory, no icon was found, or the icon gave no
// data URL.
Result<Reply> find_project_icon(Invocation& call) {
    TALVOY_TRY(const auto root, required_root(call));
    TALVOY_TRY(const auto url, blocking(call, kFolderUnreadable, [&]() -> Result<std::optional<std::string>> {
                   std::error_code ec;
                   // The error code overload does not throw, so a folder that has vanished since
                   // it was linked gives an empty answer instead of an error.
                   if (!fs::is_directory(root, ec)) return std::optional<std::string>();
                   const auto found = project::project_icon::find(root);
                   return found ? project::project_icon::data_url(*found) : std::nullopt;
               }));
    if (!url) return nullptr;
    return json::Json(*url);
}

Result<Reply> scan_app_link_files(Invocation& call) {
    TALVOY_TRY(const auto root, call.arg<std::string>("root"));
    TALVOY_TRY(auto roots, call.state<LinkedRoots>("roots"));
    TALVOY_TRY(const auto canonical, roots->require(root));
    // Scans the path returned by `require`, not the text the caller sent, so the scan works on the
    // folder as the linked roots know it.
    TALVOY_TRY(const auto found, blocking(call, kFolderUnreadable, [&] { return project::app_links::scan(canonical); }));
    json::Json out = json::Json::array();
    for (const auto& file : found) out.push_back(file.to_json());
    return out;
}

// Takes the value type out of a Result: `ValueOf<Result<int>>::type` is `int`. The general form is
// declared but not defined, so a reader that does not return a Result stops the build.
template <class R>
struct ValueOf;
template <class T>
struct ValueOf<Result<T>> {
    using type = T;
};

// "root" and the list "files" of records read by `Read`, handed to `Write` on the blocking pool.
template <auto Read, auto Write>
Result<Reply> write_files(Invocation& call, std::string_view crashed) {
    using File = typename ValueOf<std::invoke_result_t<decltype(Read), const json::Json&>>::type;
    TALVOY_TRY(const auto root, call.arg<std::string>("root"));
    // Each element of the list goes through `Read`, so the records are checked as they are
    // decoded. A bad one fails the command before the gate and before anything is written.
    TALVOY_TRY(const auto files, call.arg<std::vector<File>>("files", [](const json::Json& v) {
                   return json::read_sequence<File>(v, Read);
               }));
    TALVOY_CHECK(gate(call, root));
    // `Write` gets the whole list in one call, so the order of the writes and what happens when
    // one fails are up to it.
    TALVOY_CHECK(blocking(call, crashed, [&] { return Write(root, files); }));
    return nullptr;
}

Result<Reply> write_app_link_files(Invocation& call) {
    // The reader decides the record type and must match the writer, since the list built from the
    // one is handed to the other.
    return write_files<project::app_links::read_app_link_write, project::app_links::write>(call, "Could not write the files");
}

Result<Reply> scan_splash_setup(Invocation& call) {
    TALVOY_TRY(const auto root, required_root(call));
    // The return type turns the plain or wrapped result of `scan` into the Result that is unpacked
    // here.
    TALVOY_TRY(const auto found, blocking(call, kFolderUnreadable, [&]() -> Result<project::splash::SplashScan> {
                   return project::splash::scan(root);
               }));
    return found.to_json();
}

Result<Reply> find_splash_logo(Invocation& call) {
    TALVOY_TRY(const auto root, call.arg<std::string>("root"));
    TALVOY_TRY(const auto preferred, call.arg<std::vector<std::string>>("preferred"));
    TALVOY_CHECK(gate(call, root));
    TALVOY_TRY(const auto url, blocking(call, kFolderUnreadable, [&]() -> Result<std::optional<std::string>> {
                   return project::splash::find_logo(root, preferred);
               }));
    // No logo found is a normal answer and becomes null, as in `find_project_icon`.
    if (!url) return nullptr;
    return json::Json(*url);
}

Result<Reply> write_splash_files(Invocation& call) {
    // Shares the argument names, the gate and the null reply with `write_app_link_files`, so a
    // change in `write_files` reaches both commands.
    return write_files<project::splash::read_write_file, project::splash::write>(call, "Could not write the splash files");
}

Result<Reply> run_flutter_splash(Invocation& call) {
    TALVOY_TRY(const auto root, call.arg<std::string>("root"));
    TALVOY_TRY(const auto app_dir, call.arg<std::string>("appDir"));
    TALVOY_CHECK(gate(call, root));
    // The tool runs as a pool task while this command waits, and the text it gives back is the
    // reply.
    TALVOY_TRY(auto output, blocking(call, "Could not run flutter_native_splash",
                                     [&] { return project::splash::run_flutter(root, app_dir); }));
    return json::Json(std::move(output));
}

Result<Reply> optimize_image(Invocation& call) {
    // The image comes as the raw body, so a call with a JSON body gives null here and is refused
    // before any work.
    const auto* body = std::get_if<platform::Bytes>(&call.payload());
    if (body == nullptr) return fail("Image optimization expects a raw image body");
    std::string bytes(body->begin(), body->end());
    // The bytes are moved into the task, which then owns them, so the image is not copied a second
    // time.
    TALVOY_TRY(const auto webp, blocking(call, kTaskEnded, [bytes = std::move(bytes)]() -> Result<std::string> {
                   // A missing image module is a failure, never "not a picture".
                   TALVOY_CHECK(image_library::image_calls());
                   return project::images::optimize_image(bytes);
               }));
    // The reply is raw bytes like the request, which spares the cost of turning the image into
    // text.
    return platform::Bytes(webp.begin(), webp.end());
}

}  // namespace

// All entries are Async, since each handler opens a dialog, waits for a pool task or does both.
// `read_manifests` appears twice with different readers. Commands without a list of names take no
// named arguments; `optimize_image` reads the body instead.
void add_project_commands(CommandTable& t) {
    t.add("choose_project_folder", Mode::Async, choose_project_folder);
    t.add("pick_project_folder", Mode::Async, pick_project_folder);
    t.add("pick_project_file", Mode::Async, pick_project_file, {"root"});
    t.add("find_project_icon", Mode::Async, find_project_icon, {"root"});
    t.add("find_splash_logo", Mode::Async, find_splash_logo, {"preferred", "root"});
    t.add("scan_splash_setup", Mode::Async, scan_splash_setup, {"root"});
    t.add("read_app_manifests", Mode::Async, read_manifests<project::app_manifests::read>, {"root"});
    t.add("read_installer_configs", Mode::Async, read_manifests<project::app_manifests::read_installer_configs>, {"root"});
    t.add("write_splash_files", Mode::Async, write_splash_files, {"root", "files"});
    t.add("run_flutter_splash", Mode::Async, run_flutter_splash, {"appDir", "root"});
    t.add("read_project_file", Mode::Async, read_project_file, {"path", "root"});
    t.add("write_project_file", Mode::Async, write_project_file, {"content", "path", "root"});
    t.add("scan_app_link_files", Mode::Async, scan_app_link_files, {"root"});
    t.add("write_app_link_files", Mode::Async, write_app_link_files, {"root", "files"});
    t.add("read_approved_project_files", Mode::Async, read_approved_project_files, {"paths"});
    t.add("import_policy_file", Mode::Async, import_policy_file);
    t.add("optimize_image", Mode::Async, optimize_image);
}

}  // namespace talvoy::app
