#include "gtk/shell/page_painting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "base/testing.h"

namespace talvoy::gtk {
namespace {

// The two answers are checked apart because they can differ: with no device and the user's page
// setting at "0", the page choice is false while OpenGL still counts as software.
TEST(PagePainting, OnTheProcessorOnlyWithoutAGraphicsDeviceOrWhenSoftwareIsAskedFor) {
    struct Case {
        GraphicsFacts facts;
        bool page;      // the page painted on the processor by the program's choice
        bool canvases;  // 2D canvases drawn on the processor
        const char* why;
    };
    const std::optional<std::string> unset;
    for (const auto& c : std::vector<Case>{
             {{false, false, unset, unset}, true, true, "no device: OpenGL is the software rasteriser"},
             {{true, false, unset, unset}, false, false, "a render node: WebKitGTK's own choice"},
             {{false, true, unset, unset}, false, false, "NVIDIA's driver without a render node"},
             {{true, false, "1", unset}, true, true, "software OpenGL asked for"},
             {{true, false, "0", unset}, false, false, "software OpenGL declined"},
             {{false, false, unset, "0"}, false, true, "the user's page setting stands; OpenGL is still software"},
             {{true, false, unset, "1"}, false, false, "set already; nothing to add"},
         }) {
        EXPECT_EQ(paint_on_processor(c.facts), c.page) << c.why;
        // The canvas choice is tested through software_opengl, which takes the facts as an
        // argument.
        EXPECT_EQ(software_opengl(c.facts), c.canvases) << c.why;
    }
}

TEST(PagePainting, ReadsTheDevicesItIsGivenAndTheSettingsOfTheEnvironment) {
    base::testing::TempFolder folder("graphics-devices");
    const auto& devices = folder.path();
    EXPECT_FALSE(read_graphics_facts(devices).render_node);
    std::filesystem::create_directories(devices / "dri");
    // A card node alone must not count as a render node; only the renderD128 file below turns the
    // fact true.
    std::ofstream(devices / "dri" / "card0");
    EXPECT_FALSE(read_graphics_facts(devices).render_node);
    std::ofstream(devices / "dri" / "renderD128");
    EXPECT_TRUE(read_graphics_facts(devices).render_node);
    EXPECT_FALSE(read_graphics_facts(devices).nvidia_device);
    std::ofstream(devices / "nvidiactl");
    EXPECT_TRUE(read_graphics_facts(devices).nvidia_device);

    base::testing::ScopedEnv env;
    // The page setting is cleared first so that a value from the tester's own environment cannot
    // reach the nullopt check. The values come back as raw text: "true" stays "true".
    env.unset("WEBKIT_SKIA_ENABLE_CPU_RENDERING").set("LIBGL_ALWAYS_SOFTWARE", "true");
    EXPECT_EQ(read_graphics_facts(devices).always_software, "true");
    EXPECT_EQ(read_graphics_facts(devices).cpu_rendering, std::nullopt);
    env.set("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0");
    EXPECT_EQ(read_graphics_facts(devices).cpu_rendering, "0");
}

}  // namespace
}  // namespace talvoy::gtk
