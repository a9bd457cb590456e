/*
 * Opens the picture module with dlopen, looks up its one entry function and hands out the table
 * that function returns, provided the version matches. image_calls() keeps the first outcome for
 * later callers, and image_calls_or_report() turns a kept failure into a null pointer.
 */
#include "image_library/image_calls.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

#include "base/files.h"

namespace talvoy::image_library {
namespace {

Failure not_loaded(const std::string& reason) { return fail("The image library could not be loaded: " + reason); }

std::filesystem::path module_beside_program() { return base::program_folder() / kModuleFile; }

}  // namespace

Result<const ImageCalls*> load_image_calls(const std::filesystem::path& file) {
    // Never unloaded: the table's functions stay in use for the life of the process.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror() may return null, and a std::string must not be built from null, so the path
        // then serves as the reason.
        const char* reason = ::dlerror();
        return not_loaded(reason != nullptr ? reason : file.string());
    }
    using Entry = const ImageCalls* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, kEntryName));
    if (entry == nullptr) return not_loaded(file.string() + " has no " + kEntryName);
    const ImageCalls* calls = entry();
    // The version is the table's first member, so it is compared before any pointer whose place
    // depends on the layout.
    if (calls == nullptr || calls->version != kVersion) return not_loaded(file.string() + " is of another version");
    return calls;
}

Result<const ImageCalls*> image_calls() {
    static std::once_flag once;
    static std::optional<Result<const ImageCalls*>> loaded;
    // Concurrent callers wait here until the first load ends, so the dereference below finds a
    // value.
    std::call_once(once, [] { loaded.emplace(load_image_calls(module_beside_program())); });
    return *loaded;
}

const ImageCalls* image_calls_or_report() {
    auto calls = image_calls();
    if (calls) return *calls;
    static std::once_flag reported;
    std::call_once(reported, [&] {
        std::fprintf(stderr, "%s\n", calls.error().c_str());
        std::fflush(stderr);
    });
    return nullptr;
}

}  // namespace talvoy::image_library
