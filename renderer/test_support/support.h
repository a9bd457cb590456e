// Helpers for the renderer's tests: child processes without a shell, temporary folders,
// fixtures made with Debian's ffmpeg and frames read back from rendered videos.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace clipwright::testing {

struct ProcessResult {
    int status = -1;  // exit status, or -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// Runs a program found on PATH (or at an absolute path) with arguments. `feed`, when given,
// writes to the child's standard input on a second thread; the pipe is closed when it returns.
// `watch`, when given, sees the standard output read so far each time more of it arrives.
ProcessResult run(const std::vector<std::string>& argv,
                  const std::function<void(int fd)>& feed = nullptr,
                  const std::function<void(const std::string& out)>& watch = nullptr);

// Writes all bytes to a file descriptor; false when the reader went away.
bool write_all(int fd, const void* data, std::size_t size);

// Lets child processes built with the leak checker ignore leaks inside encoder libraries
// (renderer/test_support/lsan.supp).
void ignore_library_leaks();

// The clipwright executable built beside the tests.
std::string clipwright_path();

// Runs ffmpeg with -y -loglevel error and the given arguments; aborts the test on failure.
void ffmpeg(const std::vector<std::string>& args);

class TempDir {
public:
    TempDir();
    ~TempDir();
    std::filesystem::path path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void write_text(const std::string& path, const std::string& text);
std::vector<std::uint8_t> read_bytes(const std::string& path);

// A picture of solid colour blocks for fixtures: RGBA, rows from the top.
struct Rgba {
    std::uint8_t r, g, b, a;
};
// Writes a PNG (through ffmpeg from raw RGBA).
void write_png(const std::string& path, int width, int height, const std::vector<Rgba>& pixels);

// Decodes every frame of a video as RGB24 through ffmpeg (BT.709 limited range, as written).
struct Frames {
    int width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> rgb;
};
Frames read_frames(const std::string& video, int width, int height);

// One line of ffprobe's answer for a stream entry, e.g. ("v:0", "profile").
std::string ffprobe_value(const std::string& file, const std::string& stream, const std::string& entry);

}  // namespace clipwright::testing
