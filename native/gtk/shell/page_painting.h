// How the web process paints the page. WebKitGTK paints through OpenGL by default; on a machine
// with no graphics device OpenGL is Mesa's software rasteriser, where that path first compiles a
// shader program on the processor for each kind of drawing (gradients, rounded corners, text,
// shadows) and holds the first frame back by about half a second and tens of megabytes. There
// the page is painted on the processor directly; layers are still composited through OpenGL, so
// WebGL works as before. A machine with a graphics device keeps WebKitGTK's own choice.
//
// The same holds for 2D canvases: through the software rasteriser their textures are allocated in
// the web process's heap, and what the canvases left there grew over the first few dozen visits
// to the sections and stayed after the page's memory was released (about 65 MiB in all). There
// they are drawn on the processor too.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace talvoy::gtk {

struct GraphicsFacts {
    bool render_node = false;    // a DRM render node (/dev/dri/renderD*)
    bool nvidia_device = false;  // NVIDIA's own driver (/dev/nvidiactl), which may have none
    std::optional<std::string> always_software;  // LIBGL_ALWAYS_SOFTWARE
    std::optional<std::string> cpu_rendering;    // WEBKIT_SKIA_ENABLE_CPU_RENDERING, the user's own
};

GraphicsFacts read_graphics_facts(const std::filesystem::path& devices = "/dev");

// Whether the program asks WebKitGTK to paint on the processor; never against a setting the
// user made themselves.
bool paint_on_processor(const GraphicsFacts& facts);

// Whether OpenGL here is the software rasteriser: asked for, or no graphics device to run on.
bool software_opengl(const GraphicsFacts& facts);

// Applies the choice to the environment the web process inherits. Call before any other thread
// starts and before the web context exists.
void choose_page_painting();

// Whether a view draws its 2D canvases on the processor rather than through OpenGL. Both read the
// machine's facts once, on the first call.
bool draw_canvases_on_processor();

}  // namespace talvoy::gtk
