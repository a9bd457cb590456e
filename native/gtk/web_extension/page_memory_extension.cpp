// The web process side of the shell's memory release: a page asked with the message
// "talvoy.release-memory" runs a full, synchronous JavaScript collection, then WebKit's own release
// of what it can spare, then trims the C heap, and replies.
// WebKit collects on allocation pressure in the JavaScript heap only, and releases its caches on
// memory pressure only; a page that let go of a few small wrappers of large native objects (WebGL
// contexts, their buffers and textures), or of a whole section, keeps that memory while it sits
// idle, and the process grows with each section the user opens.
#include <JavaScriptCore/JavaScript.h>
#include <dlfcn.h>
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

// Exported by JavaScriptCore beside JSGarbageCollect, which only hints at a collection; the
// declaration is not in its public headers.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef context);

namespace {

constexpr char kReleaseMemory[] = "talvoy.release-memory";

// WebKit's handler for memory pressure, which JavaScriptCore's library exports but no public
// header declares: `WTF::MemoryPressureHandler::singleton()` and its member
// `releaseMemory(Critical, Synchronous)`, both arguments one-byte enumerations. Looked up by name at
// run time, so a WebKit without them leaves the collection and the trim to do the work.
struct PressureHandler {
    using Singleton = void* (*)();
    using Release = void (*)(void* handler, bool critical, bool synchronous);
    Singleton singleton = reinterpret_cast<Singleton>(dlsym(RTLD_DEFAULT, "_ZN3WTF21MemoryPressureHandler9singletonEv"));
    Release release = reinterpret_cast<Release>(
        dlsym(RTLD_DEFAULT, "_ZN3WTF21MemoryPressureHandler13releaseMemoryENS_8CriticalENS_11SynchronousE"));
};

// What WebKit does under critical memory pressure, at once: its caches (decoded images, fonts,
// styles, compiled code) emptied and its allocator's free pages returned.
void release_webkit_memory() {
    static const PressureHandler handler;
    if (handler.singleton != nullptr && handler.release != nullptr)
        handler.release(handler.singleton(), /*critical=*/true, /*synchronous=*/true);
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), kReleaseMemory) != 0) return FALSE;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (context != nullptr) JSSynchronousGarbageCollectForDebugging(context);
    release_webkit_memory();
    malloc_trim(0);
    webkit_user_message_send_reply(message, webkit_user_message_new(kReleaseMemory, nullptr));
    return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
