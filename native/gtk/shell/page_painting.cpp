/*
 * Chooses between processor and GPU for painting pages and drawing canvases, from device files and
 * two environment variables. Both answers rest on one snapshot of those facts, taken at first use.
 * The page choice is passed on through the environment, the canvas choice as a return value.
 */
#include "gtk/shell/page_painting.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace talvoy::gtk {
namespace {

constexpr const char* kCpuRendering = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// A variable set to an empty string still counts as set; the copy outlives a later setenv.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// A missing or unreadable directory gives false, not an exception.
bool has_render_node(const std::filesystem::path& dri) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(dri, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().starts_with("renderD")) return true;
    return false;
}

bool truthy(std::string_view value) { return value == "1" || value == "true" || value == "yes"; }

}  // namespace

GraphicsFacts read_graphics_facts(const std::filesystem::path& devices) {
    GraphicsFacts facts;
    facts.render_node = has_render_node(devices / "dri");
    std::error_code error;
    facts.nvidia_device = std::filesystem::exists(devices / "nvidiactl", error);
    facts.always_software = variable("LIBGL_ALWAYS_SOFTWARE");
    facts.cpu_rendering = variable(kCpuRendering);
    return facts;
}

// LIBGL_ALWAYS_SOFTWARE=1 wins even over a render node; with 0 the devices decide, and nvidiactl
// alone rules software out.
bool software_opengl(const GraphicsFacts& facts) {
    if (facts.always_software && truthy(*facts.always_software)) return true;
    return !facts.render_node && !facts.nvidia_device;
}

bool paint_on_processor(const GraphicsFacts& facts) {
    if (facts.cpu_rendering) return false;  // the user's own choice stands, either way
    return software_opengl(facts);
}

namespace {

// The machine's facts as the program found them at start, before it set anything itself.
const GraphicsFacts& facts_at_start() {
    static const GraphicsFacts facts = read_graphics_facts();
    return facts;
}

}  // namespace

void choose_page_painting() {
    if (paint_on_processor(facts_at_start())) ::setenv(kCpuRendering, "1", 0);
}

// Unlike page painting, this ignores a cpu_rendering value the user set.
bool draw_canvases_on_processor() { return software_opengl(facts_at_start()); }

}  // namespace talvoy::gtk
