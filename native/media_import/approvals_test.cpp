/*
 * Runs the approval table against real files in a temporary home folder and checks both the
 * records it answers and the messages it refuses with. Media made by ffmpeg and Pillow is approved
 * through the real probe, and the record is compared with what file, sha256sum and ffprobe say
 * about the same file. Refusals come from a table of paths paired with the exact message expected.
 * The limit of the table is tested with a stub probe, and the check of first bytes is called
 * directly, without files.
 */
#include "media_import/approvals.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "base/testing.h"
#include "creative_video/probe.h"
#include "creative_video/test_support.h"
#include "media_import/media_types.h"

namespace talvoy::media_import {
namespace {
namespace fs = std::filesystem;
namespace tools = creative_video::testing;

// Each test gets its own folder and its own empty table, so handles and files never carry over
// between tests.
class ApprovalsTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(home / "Movies"); }

    fs::path write(const fs::path& relative, const std::string& bytes) {
        const fs::path file = home / relative;
        fs::create_directories(file.parent_path());
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the path is returned. An empty string still creates the file, with size 0.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    // Makes a media file with ffmpeg from lavfi sources.
    fs::path ffmpeg(const fs::path& relative, std::vector<std::string> args) {
        const fs::path file = home / relative;
        fs::create_directories(file.parent_path());
        // The -y option overwrites an existing file without asking, so ffmpeg cannot stop at a
        // prompt. The output path must come last, because ffmpeg applies the options before it to
        // that output.
        std::vector<std::string> argv{"ffmpeg", "-y", "-loglevel", "error"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(file.string());
        // EXPECT is used because ASSERT needs a function that returns void. A failed run is
        // therefore reported here and the test goes on with a file that may be missing.
        EXPECT_EQ(tools::run_tool(argv), 0) << relative;
        return file;
    }
    std::string approve_error(const fs::path& path) {
        auto answer = approvals.approve(path.string(), home, creative_video::probe);
        // An approval that should have been refused comes back as "approved", which matches no
        // expected message, so the comparison fails and shows what happened.
        return answer ? "approved" : answer.error();
    }
    std::string tool_output(std::vector<std::string> argv) {
        // Every call uses the same output file, so its text must be read before the next tool
        // runs.
        const fs::path out = dir / "tool.txt";
        EXPECT_EQ(tools::run_tool(std::move(argv), out), 0);
        std::string text = tools::read_text(out);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        // Trailing newlines are gone by now, so callers can compare the text directly with a value
        // such as "video/mp4".
        return text;
    }

    // This must stay above home, which is built from dir.path(); members are initialized in the
    // order they are declared.
    base::testing::TempFolder dir{"talvoy-media"};
    fs::path home = dir.path() / "home";
    Approvals approvals;
};

const std::vector<std::string> kSine{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "1"};
// Two inputs, each with its own "-f lavfi -i" pair: a 64x48 picture and a tone. The "-t 1" stands
// after both inputs and so limits the output to one second.
const std::vector<std::string> kClip{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30", "-f", "lavfi", "-i",
                                     "sine=frequency=440:sample_rate=44100", "-t", "1", "-c:v", "libx264", "-c:a", "aac"};

// The first list is taken by value, so the shared constants stay unchanged when options are added.
// The extra options land after the inputs and therefore apply to the output.
std::vector<std::string> with(std::vector<std::string> base, std::vector<std::string> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

TEST_F(ApprovalsTest, ApprovesEachTypeWithTheFactsOtherToolsRead) {
    struct Fixture {
        fs::path file;
        const char* mime;
        // Kept apart from mime because the two differ for some files: the .m4v is "video/x-m4v" in
        // the record but "video/mp4" to the tool.
        const char* file_says;  // `file --mime-type`, which names some types its own way
    };
    ASSERT_EQ(tools::run_tool({"/usr/bin/python3", "-c",
                               "import sys\nfrom PIL import Image\nim = Image.new('RGB', (37, 23), (200, 10, 10))\n"
                               "for name in sys.argv[1:]: im.save(name)",
                               (home / "p.png").string(), (home / "p.jpg").string(), (home / "p.JPEG").string(),
                               (home / "p.webp").string()}),
              0);
    // The entries of a braced list are evaluated from left to right, so all ffmpeg files are made
    // here, before the first approval. An explicit "-f" picks the container whatever the extension
    // says, and the mixed-case names show that the case of an extension does not matter.
    const std::vector<Fixture> fixtures{
        {ffmpeg("Movies/clip.MP4", with(kClip, {"-f", "mp4"})), "video/mp4", "video/mp4"},
        {ffmpeg("Movies/clip.mov", kClip), "video/quicktime", "video/quicktime"},
        {ffmpeg("Movies/clip.m4v", with(kClip, {"-f", "mp4"})), "video/x-m4v", "video/mp4"},
        {ffmpeg("Music/s.mp3", kSine), "audio/mpeg", "audio/mpeg"},
        {ffmpeg("Music/s.m4a", with(kSine, {"-c:a", "aac", "-f", "ipod"})), "audio/x-m4a", "audio/x-m4a"},
        {ffmpeg("Music/s.wav", kSine), "audio/wav", "audio/x-wav"},
        {ffmpeg("Music/s.aac", with(kSine, {"-c:a", "aac", "-f", "adts"})), "audio/aac", "audio/x-hx-aac-adts"},
        {home / "p.png", "image/png", "image/png"},
        {home / "p.jpg", "image/jpeg", "image/jpeg"},
        {home / "p.JPEG", "image/jpeg", "image/jpeg"},
        {home / "p.webp", "image/webp", "image/webp"},
    };
    std::set<std::string> handles;
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.file.filename().string());
        const auto record = approvals.approve(fixture.file.string(), home, creative_video::probe);
        ASSERT_TRUE(record.ok()) << record.error();
        const json::Json& r = *record;
        EXPECT_EQ(r["fileName"], fixture.file.filename().string());
        EXPECT_EQ(r["size"], fs::file_size(fixture.file));
        EXPECT_EQ(r["mimeType"], fixture.mime);
        EXPECT_EQ(tool_output({"file", "-b", "--mime-type", fixture.file.string()}), fixture.file_says);
        // sha256sum prints 64 hexadecimal digits followed by the file name, so only the first 64
        // characters are compared.
        EXPECT_EQ(r["checksum"], tool_output({"sha256sum", fixture.file.string()}).substr(0, 64));
        const std::string mime = fixture.mime;
        if (mime.starts_with("image/")) {
            EXPECT_EQ(r["width"], 37);
            EXPECT_EQ(r["height"], 23);
            EXPECT_FALSE(r.contains("duration"));
        } else {
            const double duration = std::stod(tool_output({"ffprobe", "-v", "error", "-show_entries",
                                                           "format=duration", "-of", "csv=p=0", fixture.file.string()}));
            // ffprobe prints the duration with six decimals, so the record's unrounded number may
            // differ from it by a tiny amount.
            EXPECT_NEAR(r["duration"].get<double>(), duration, 1e-6);
            EXPECT_EQ(r.contains("width"), mime.starts_with("video/"));
            if (mime.starts_with("video/")) {
                // The csv form without a section name gives "64,48" for the test clip, the same
                // text as the two dumped numbers joined by a comma.
                EXPECT_EQ(tool_output({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                       "stream=width,height", "-of", "csv=p=0", fixture.file.string()}),
                          r["width"].dump() + "," + r["height"].dump());
            }
        }
        // The order of the keys is part of the check: in alphabetical order "checksum" would come
        // before "fileName", and "handle" would not be last.
        std::vector<std::string> keys;
        for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys.front(), "fileName");
        EXPECT_EQ(keys.back(), "handle");
        handles.insert(r["handle"].get<std::string>());
        // The table keeps the canonical path, so the expected path has to be resolved too, in case
        // the temporary folder itself lies behind a link.
        EXPECT_EQ(approvals.find(r["handle"].get<std::string>())->path, fs::canonical(fixture.file));
    }
    // A set drops duplicates, so equal sizes mean that no two approvals shared a handle.
    EXPECT_EQ(handles.size(), fixtures.size());
}

TEST_F(ApprovalsTest, RefusesFilesByPlaceTypeSizeAndContent) {
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end. These 16 bytes are the 8-byte PNG signature, a 4-byte length and the name IHDR, with no
    // image data after them.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    write("library/ok.mp3", "ID3\x03");
    fs::create_directories(dir.path() / "outside");
    std::ofstream(dir.path() / "outside" / "x.mp3") << "ID3";
    fs::create_symlink(dir.path() / "outside" / "x.mp3", home / "out.mp3");
    const auto zero = write("zero.png", "");
    write("big.wav", "");
    // This grows the empty file to exactly 524,288,000 bytes without writing them. They read as
    // zeros, so the file passes the size limit and then fails for lack of a RIFF header.
    ASSERT_EQ(::truncate((home / "big.wav").c_str(), static_cast<off_t>(kMaxMediaBytes)), 0);
    fs::create_directories(home / "folder.png");

    // The write calls run while this array is built, so all files exist before the first check.
    // Each file is made to pass the checks before the one it tests: folder.png has a known
    // extension and so reaches the file check, and broken.png has a right signature and so reaches
    // the probe.
    const std::pair<fs::path, const char*> cases[] = {
        {"Movies/clip.mp4", "Give the full path to the file"},
        {home / "missing.mp4", "File not found"},
        {dir.path() / "outside" / "x.mp3", "Only files in your home folder can be imported"},
        {home / "out.mp3", "Only files in your home folder can be imported"},
        {home, "Only files in your home folder can be imported"},
        {write(".hidden/a.mp3", "ID3"), "Files in hidden or Library folders cannot be imported"},
        {write("Library/a.mp3", "ID3"), "Files in hidden or Library folders cannot be imported"},
        {write("Movies/.a.mp3", "ID3"), "Files in hidden or Library folders cannot be imported"},
        {write("notes.txt", "text"), "Import MP4, MOV, M4V, MP3, M4A, WAV, AAC, PNG, JPEG or WebP"},
        {write("noextension", "text"), "Import MP4, MOV, M4V, MP3, M4A, WAV, AAC, PNG, JPEG or WebP"},
        {home / "folder.png", "This is not a file"},
        {zero, "The file must be between 1 byte and 500 MB"},
        {home / "big.wav", "The file content does not match its type"},  // exactly 500 MiB passes the size
        {write("picture.jpg", png), "The file content does not match its type"},
        {write("one.mp3", "\xFF"), "The file content does not match its type"},
        {write("broken.png", png), "This image cannot be read"},
    };
    for (const auto& [path, message] : cases) EXPECT_EQ(approve_error(path), message) << path;
    // A lower-case "library" folder passes the place check; only the probe refuses this file.
    EXPECT_EQ(approve_error(home / "library/ok.mp3"), "This media file cannot be read");
}

TEST_F(ApprovalsTest, SoundOnlyVideosAndLinksInsideHome) {
    const auto sound_only = ffmpeg("Movies/sound.mp4", with(kSine, {"-c:a", "aac", "-f", "mp4"}));
    EXPECT_EQ(approve_error(sound_only), "This video has no picture");

    const auto m4a = ffmpeg("Music/s.m4a", with(kSine, {"-c:a", "aac", "-f", "ipod"}));
    fs::create_symlink(m4a, home / "Movies" / "link.m4a");
    const auto record = approvals.approve((home / "Movies" / "link.m4a").string(), home, creative_video::probe);
    ASSERT_TRUE(record.ok()) << record.error();
    // The record names the target of the link, not the link, because approval works on the
    // resolved path.
    EXPECT_EQ((*record)["fileName"], "s.m4a");
    EXPECT_TRUE(record->contains("duration"));
    EXPECT_FALSE(record->contains("width"));
}

TEST_F(ApprovalsTest, TheFiftySecondApprovalEmptiesTheTable) {
    // Two bytes are enough for the AAC check, as 0xF1 & 0xF6 is 0xF0. They hold no playable sound,
    // so the stub probe supplies the duration.
    const auto file = write("a.aac", "\xFF\xF1");
    const Probe probe = [](const fs::path&) -> Result<json::Json> { return json::Json{{"duration", 1.5}}; };
    std::vector<std::string> handles;
    // The same file gets a new handle each time. Rounds 0 to 50 fill the table with 51 entries;
    // round 51 finds it full, empties it and stores its own, so only handles[51] is still known.
    for (int i = 0; i < 52; ++i) {
        const auto record = approvals.approve(file.string(), home, probe);
        ASSERT_TRUE(record.ok()) << record.error();
        handles.push_back((*record)["handle"].get<std::string>());
    }
    for (int i = 0; i < 51; ++i) EXPECT_EQ(approvals.find(handles[i]).error(), "Import the file again");
    EXPECT_TRUE(approvals.find(handles[51]).ok());
    approvals.release(handles[51]);
    approvals.release("never-issued");
    EXPECT_EQ(approvals.find(handles[51]).error(), "Import the file again");
}

TEST(ContentCheck, FirstBytesOfEachType) {
    // Strings with zero bytes need their length, or they would end at the first one. The literal
    // before "ftypM4A " is split because f is a hexadecimal digit and would otherwise be read as
    // part of the \x20 escape.
    const std::tuple<const char*, std::string, bool> cases[] = {
        {"audio/aac", std::string("\xFF\xF1"), true},
        {"audio/aac", std::string("\xFF\xF9"), true},
        {"audio/aac", std::string("\xFF\xE1"), false},
        {"audio/mpeg", std::string("\xFF"), false},
        {"audio/mpeg", std::string("\xFF\xFB"), true},
        {"audio/mpeg", std::string("ID3"), true},
        {"video/quicktime", std::string("\0\0\0\x08wide", 8), true},
        {"video/mp4", std::string("\0\0\0\x08wide", 8), false},
        {"audio/x-m4a", std::string("\0\0\0\x20" "ftypM4A ", 12), true},
        {"audio/wav", std::string("RIFF\0\0\0\0WAVE", 12), true},
        {"image/webp", std::string("RIFF\0\0\0\0WAVE", 12), false},
        {"image/jpeg", std::string("\xFF\xD8\xFF"), true},
        {"image/png", std::string("\x89PNG\r\n\x1a"), false},
    };
    for (const auto& [mime, bytes, expected] : cases) EXPECT_EQ(content_matches(mime, bytes), expected) << mime;
}

}  // namespace
}  // namespace talvoy::media_import
