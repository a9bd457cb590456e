// The program's web process module (talvoy-web-extension.so, beside the program) and the
// request the shell sends it: the page's memory released (a full collection of its garbage, then
// WebKit's caches and the allocators' free pages), asked for by the page once it has let go of much
// (a section left, the 3D studio's graphics contexts and buffers), which WebKit would otherwise keep
// until allocation in the JavaScript heap brings a collection or the process nears its limit.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace talvoy::gtk {

inline constexpr std::string_view kWebExtensionModule = "talvoy-web-extension.so";
// The page message the module answers (once the memory is released) with a reply of the same name.
inline constexpr std::string_view kReleaseMemoryMessage = "talvoy.release-memory";

// Makes `folder` hold one link, to the module in `program_folder`, and nothing else: WebKit
// loads every module in the folder it is given, and the program's folder also holds the image
// module. An earlier link is replaced. Fails when the module is not beside the program.
Result<void> link_web_extension(const std::filesystem::path& program_folder, const std::filesystem::path& folder);

// Points the context at the module, from a folder of the user's runtime folder named after
// `identifier`. Without the module the page runs without it (said once on stderr).
void load_web_extension(WebKitWebContext* context, std::string_view identifier);

// Asks the view's web process for the release; `done` gets the outcome once it is over.
void release_page_memory(WebKitWebView* view, std::function<void(Result<void>)> done);

}  // namespace talvoy::gtk
