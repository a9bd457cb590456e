// How the web process holds memory after heavy work. A 3D render allocates picture-sized buffers
// (14 MB and more each) in the web process; glibc's allocator raises its mmap threshold after the
// first of them is freed, so later ones come from the main heap, and their freed pages stay in the
// process long after the render. The web process is therefore started with fixed mmap and trim
// thresholds (buffers this large are mapped on their own and unmapped when freed), and WebKit's
// memory-pressure handler watches it closely enough to release its caches and trim the heap soon
// after a render has grown it. Its allocations come from two arenas at most: with an arena per
// allocating thread (WebKit's painting, graphics and media threads) the freed memory is spread over
// dozens of 64 MiB arenas, each keeping its own free pages, and the process grows with every section
// visited long after what was drawn there is gone.
#pragma once

#include <optional>
#include <string>

typedef struct _WebKitMemoryPressureSettings WebKitMemoryPressureSettings;

namespace talvoy::gtk {

// Allocations from this size on are mapped on their own: a frame of a 1080 × 1920 film (8.3 MB)
// stays in the heap, a render of a phone's screen is not.
inline constexpr unsigned long kWebProcessMmapThreshold = 8u << 20;
// Free memory above this at the top of the heap is given back.
inline constexpr unsigned long kWebProcessTrimThreshold = 4u << 20;
// The main heap and one arena for all other threads.
inline constexpr unsigned long kWebProcessArenas = 2;

// The GLIBC_TUNABLES value for the web process given the one already set (if any): ours added
// for the settings the existing value does not name, the user's own settings kept as they are.
std::string web_process_tunables(const std::optional<std::string>& existing);

// Sets GLIBC_TUNABLES in the environment the web process inherits. glibc reads it only when a
// program starts, so this process's own allocator is left as it is. Call before any other thread
// starts and before the web context exists.
void choose_web_process_allocator();

// The memory-pressure settings of the web process (a new object; the caller frees it).
WebKitMemoryPressureSettings* web_process_memory_pressure();

}  // namespace talvoy::gtk
