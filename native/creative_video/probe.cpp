/*
 * Asks the renderer about a media file by running it as a child process and parsing what it
 * prints. The output is read to its end, then the exit status is checked, and only after a clean
 * exit is the text parsed as JSON.
 */
#include "creative_video/probe.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "creative_video/job_paths.h"
#include "creative_video/renderer_process.h"

namespace talvoy::creative_video {
namespace fs = std::filesystem;

namespace {

// Everything up to the end of `fd`, which is closed.
std::string read_all(int fd) {
    std::string out;
    std::array<char, 8192> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

}  // namespace

Result<json::Json> probe_with(const fs::path& renderer, const fs::path& file) {
    // The empty log path discards what the child writes to standard error.
    auto child = RendererProcess::start(renderer, {"--probe", file.string()}, {});
    if (!child) return fail("Cannot read media");
    ::close(child->take_input());
    // Must come before wait: a child with more output than the pipe holds would block on writing
    // and never exit.
    const std::string out = read_all(child->take_output());
    auto status = child->wait();
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return fail("This media file cannot be read");
    auto value = json::parse(out);
    if (!value) return fail("This media file cannot be read");
    return std::move(*value);
}

Result<json::Json> probe(const fs::path& file) {
    TALVOY_TRY(const fs::path program, renderer());
    return probe_with(program, file);
}

}  // namespace talvoy::creative_video
