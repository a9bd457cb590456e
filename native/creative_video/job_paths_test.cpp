/*
 * Checks the names and places of job files. The first two tests work on text and paths alone; the
 * lookup tests use a temporary program folder, except the last, which needs a built renderer
 * beside the test program or in the parent folder.
 */
#include "creative_video/job_paths.h"

#include <fstream>

#include <gtest/gtest.h>

#include "base/testing.h"

namespace talvoy::creative_video {
namespace {
namespace fs = std::filesystem;

// The pairs sit on both sides of each rule: mpeg4 has 5 characters and is kept, mpeg45 has 6 and
// becomes bin. In a.b/c the dot belongs to an earlier segment and does not count.
TEST(MediaExtension, TakesAShortPlainExtensionOfTheLastSegment) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://cdn.example.com/v/clip.MOV?sig=a.b", "MOV"},
        {"https://cdn.example.com/v/video", "bin"},
        {"https://cdn.example.com/a.b/c", "bin"},
        {"https://cdn.example.com/file.mpeg4", "mpeg4"},
        {"https://cdn.example.com/file.mpeg45", "bin"},
        {"https://cdn.example.com/file.", "bin"},
        {"https://cdn.example.com/song.mp3#t=10.5", "mp3"},
        {"https://cdn.example.com/x.m-4", "bin"},
        {"clip.webm", "webm"},
    };
    for (const auto& [url, extension] : cases) EXPECT_EQ(media_extension(url), extension) << url;
}

// Neither case nor braces are normalised, so one UUID written in two ways names two different
// folders.
TEST(JobPaths, UseTheIdAsWrittenOnceItReadsAsAUuid) {
    const fs::path base = "/work";
    const std::string upper = "67E55044-10B1-426F-9247-BB680E5FE0C8";
    EXPECT_EQ(folder(base, upper).value(), base / "video-exports" / upper);
    EXPECT_EQ(result_path(base, "{" + upper + "}").value(), base / "video-results" / ("{" + upper + "}.mp4"));
    // The third id ends in a proper UUID, which shows that the whole text must match and not just
    // a part.
    for (const char* id : {"", "..", "../67e55044-10b1-426f-9247-bb680e5fe0c8", "job-1"}) {
        EXPECT_EQ(folder(base, id).error(), "Invalid video job ID") << id;
        EXPECT_EQ(result_path(base, id).error(), "Invalid video result") << id;
    }
}

TEST(RendererLookup, TriesTheProgramFolderThenItsParent) {
    base::testing::TempFolder dir("talvoy-renderer");
    const fs::path program = dir / "opt/talvoy/bin/talvoy";
    fs::create_directories(program.parent_path());
    // Neither folder has a renderer yet, so the lookup has to fail.
    EXPECT_EQ(renderer_beside(program.parent_path()).error(), "Cannot find video renderer");

    fs::create_directories(dir / "opt/talvoy/bin/clipwright/inner");  // a folder does not count
    // The parent gets a link instead of a file. The answer is the path of the link, not that of
    // its target.
    std::ofstream(dir / "opt/talvoy/real-clipwright") << "x";
    fs::create_symlink(dir / "opt/talvoy/real-clipwright", dir / "opt/talvoy/clipwright");
    EXPECT_EQ(renderer_beside(program.parent_path()).value(), dir / "opt/talvoy/clipwright");

    // The folder has to go before a file can take its name; that file then wins over the link,
    // which is still in the parent.
    fs::remove_all(dir / "opt/talvoy/bin/clipwright");
    std::ofstream(dir / "opt/talvoy/bin/clipwright") << "x";
    EXPECT_EQ(renderer_beside(program.parent_path()).value(), dir / "opt/talvoy/bin/clipwright");
}

TEST(RendererLookup, FindsTheBuiltRendererBesideTheTests) {
    const auto found = renderer();
    ASSERT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(found->filename(), "clipwright");
}

}  // namespace
}  // namespace talvoy::creative_video
