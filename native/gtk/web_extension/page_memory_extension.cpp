// The web process side of the shell's memory release: a page asked with the message
// "talvoy.collect-garbage" runs a full, synchronous JavaScript collection and trims the heap.
// WebKit collects on allocation pressure in the JavaScript heap only; a page that let go of a few
// small wrappers of large native objects (WebGL contexts, their buffers and textures) is not
// collected while it sits idle, and that memory stays with the process.
#include <JavaScriptCore/JavaScript.h>
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

// Exported by JavaScriptCore beside JSGarbageCollect, which only hints at a collection; the
// declaration is not in its public headers.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef context);

namespace {

constexpr char kCollectGarbage[] = "talvoy.collect-garbage";

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), kCollectGarbage) != 0) return FALSE;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (context != nullptr) JSSynchronousGarbageCollectForDebugging(context);
    malloc_trim(0);
    webkit_user_message_send_reply(message, webkit_user_message_new(kCollectGarbage, nullptr));
    return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
