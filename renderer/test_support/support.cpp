/*
 * Starts child processes and collects what they print, and builds the test fixtures on top of
 * that. run() is the core: ffmpeg(), read_frames() and ffprobe_value() go through it, and
 * write_png() reaches it through ffmpeg(). Launch failures are thrown as exceptions, while a
 * child's own failure comes back as a status that the caller judges. ignore_library_leaks()
 * changes the environment of this process, so it affects only children started afterwards.
 */
#include "support.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace clipwright::testing {

// A pipe may take only part of the data, so the loop goes on from where the last write stopped. It
// reports a closed reader as false only while SIGPIPE is ignored, which run() arranges; otherwise
// the signal would end the test program.
bool write_all(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

ProcessResult run(const std::vector<std::string>& argv, const std::function<void(int fd)>& feed,
                  const std::function<void(const std::string& out)>& watch) {
    // Process-wide, and it stays in force after the call. A child that exits early then makes
    // writes fail with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    // Close-on-exec keeps the child from inheriting the parent's ends. If it held in[1] itself, it
    // would never see the end of its input. The copies made by dup2 below do not carry the flag.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // Returns the error number itself and does not report through errno.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The child's ends are closed here next. While the parent held out[1] or err[1] open, the
    // reads below would never reach the end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    // Feeding needs its own thread: a child that blocks on full output while the parent blocks on
    // writing input would hang both. The feed must not throw, since an exception leaving a thread
    // terminates the program.
    std::thread writer([&] {
        if (feed) feed(in[1]);
        ::close(in[1]);
    });
    ProcessResult result;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read too, because data may still wait in the pipe; the read that
            // returns 0 then closes it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fds[i].fd);
                // poll() skips negative descriptors, so the other pipe can be drained alone.
                fds[i].fd = -1;
                --open_count;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, std::size_t(n));
                if (i == 0 && watch) watch(result.out);
            }
        }
    }
    int status = 0;
    // The writer is joined after the child is gone: its closed input makes a blocked write fail,
    // so the join can finish.
    waitpid(pid, &status, 0);
    writer.join();
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Resolves the running test binary and swaps the file name: /build/some_test gives
// /build/clipwright. The current directory does not matter.
std::string clipwright_path() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw std::runtime_error("cannot read /proc/self/exe: " + error.message());
    return (program.parent_path() / "clipwright").string();
}

void ignore_library_leaks() {
    const char* source = std::getenv("TALVOY_SOURCE_DIR");
    if (source == nullptr) throw std::runtime_error("TALVOY_SOURCE_DIR is not set (CTest sets it)");
    std::string options = std::string("suppressions=") + source + "/renderer/test_support/lsan.supp:print_suppressions=0";
    setenv("LSAN_OPTIONS", options.c_str(), 1);
}

void ffmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = run(argv);
    if (r.status != 0) throw std::runtime_error("ffmpeg failed: " + r.err);
}

TempDir::TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("clipwright-test-" + std::to_string(rd()) + std::to_string(getpid()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_png(const std::string& path, int width, int height, const std::vector<Rgba>& pixels) {
    std::string raw = path + ".rgba";
    {
        // The inner scope closes and flushes the raw file before ffmpeg reads it.
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size() * 4));
    }
    ffmpeg({"-f", "rawvideo", "-pix_fmt", "rgba", "-s", std::to_string(width) + "x" + std::to_string(height), "-i",
            raw, "-frames:v", "1", "-update", "1", path});
    std::filesystem::remove(raw);
}

// The width and height must be those of the video, because the raw output carries no frame
// boundaries.
Frames read_frames(const std::string& video, int width, int height) {
    ProcessResult r = run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", video, "-vf",
                           "scale=in_color_matrix=bt709:in_range=tv:out_range=pc:flags=bilinear+accurate_rnd+full_chroma_int",
                           "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (r.status != 0) throw std::runtime_error("ffmpeg could not decode " + video + ": " + r.err);
    Frames frames;
    frames.width = width;
    frames.height = height;
    std::size_t size = std::size_t(width) * height * 3;
    // Cuts the output into frames of width * height * 3 bytes, 172,800 for 180x320. An incomplete
    // tail is dropped.
    for (std::size_t at = 0; at + size <= r.out.size(); at += size)
        frames.rgb.emplace_back(r.out.begin() + std::ptrdiff_t(at), r.out.begin() + std::ptrdiff_t(at + size));
    return frames;
}

std::string ffprobe_value(const std::string& file, const std::string& stream, const std::string& entry) {
    ProcessResult r = run({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", "stream=" + entry,
                           "-of", "default=noprint_wrappers=1:nokey=1", file});
    std::string v = r.out;
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
}

}  // namespace clipwright::testing
