/*
 * Gets the web process module loaded and asks it to release the page's memory. At startup
 * load_web_extension prepares a folder holding just a link to the module and hands that folder to
 * WebKit when the context signals that it is setting up its web processes. Later
 * release_page_memory sends the module a message, and on_message_answered turns the reply, or its
 * absence, into the caller's result. If the link cannot be made, no folder is set.
 */
#include "gtk/shell/web_extension.h"

#include <glib.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <system_error>

#include "base/files.h"

namespace talvoy::gtk {
namespace fs = std::filesystem;

Result<void> link_web_extension(const fs::path& program_folder, const fs::path& folder) {
    const fs::path module = program_folder / kWebExtensionModule;
    std::error_code error;
    // Checked before anything is touched, so a missing module leaves the folder as it was.
    if (!fs::is_regular_file(module, error)) return fail("no " + module.string());
    fs::create_directories(folder, error);
    if (error) return fail("cannot make " + folder.string() + ": " + error.message());
    fs::permissions(folder, fs::perms::owner_all, error);
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename() != kWebExtensionModule) fs::remove_all(entry.path(), error);
    // A new link renamed over the old one: a second instance starting meanwhile sees one or the other.
    const fs::path link = folder / kWebExtensionModule;
    // The process id keeps the temporary links of two instances apart.
    const fs::path fresh = folder / (".link-" + std::to_string(::getpid()));
    fs::remove(fresh, error);
    fs::create_symlink(module, fresh, error);
    if (!error) fs::rename(fresh, link, error);
    if (error) {
        fs::remove(fresh, error);
        return fail("cannot link " + module.string() + " into " + folder.string() + ": " + error.message());
    }
    return {};
}

namespace {

void on_initialize_web_extensions(WebKitWebContext* context, gpointer folder) {
    webkit_web_context_set_web_extensions_directory(context, static_cast<const char*>(folder));
}

// GLib calls this when the handler is disconnected, which frees the copied path along with it.
void free_folder(gpointer folder, GClosure*) { g_free(folder); }

void on_message_answered(GObject* view, GAsyncResult* result, gpointer data) {
    // Takes back the callback that release_page_memory put on the heap, so it is freed on both
    // paths.
    std::unique_ptr<std::function<void(Result<void>)>> done(static_cast<std::function<void(Result<void>)>*>(data));
    GError* error = nullptr;
    WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (reply == nullptr) {
        std::string message = error != nullptr ? error->message : "no answer";
        g_clear_error(&error);
        (*done)(fail("the page's memory was not released: " + message));
        return;
    }
    // The reply's arrival is the whole answer; its content is not read.
    g_object_unref(reply);
    (*done)(Result<void>{});
}

}  // namespace

void load_web_extension(WebKitWebContext* context, std::string_view identifier) {
    const fs::path folder = fs::path(g_get_user_runtime_dir()) / std::string(identifier) / "web-extensions";
    if (auto linked = link_web_extension(base::program_folder(), folder); !linked.ok()) {
        std::fprintf(stderr, "talvoy: the page runs without its memory release: %s\n", linked.error().c_str());
        return;
    }
    // The signal fires after this function has returned, so the handler needs its own copy of the
    // path.
    g_signal_connect_data(context, "initialize-web-extensions", G_CALLBACK(on_initialize_web_extensions),
                          g_strdup(folder.c_str()), free_folder, GConnectFlags{});
}

void release_page_memory(WebKitWebView* view, std::function<void(Result<void>)> done) {
    // The new message has a floating reference that sending takes over, so nothing is released
    // here.
    WebKitUserMessage* message = webkit_user_message_new(std::string(kReleaseMemoryMessage).c_str(), nullptr);
    webkit_web_view_send_message_to_page(view, message, nullptr, on_message_answered,
                                         new std::function<void(Result<void>)>(std::move(done)));
}

}  // namespace talvoy::gtk
