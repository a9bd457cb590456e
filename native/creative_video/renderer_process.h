// The renderer as a child process: started with posix_spawn and an argument vector (never a
// shell), standard input and output as pipes, standard error into a log file.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace talvoy::creative_video {

class RendererProcess {
public:
    // Starts `program` with `args`; standard error appends to `error_log`, which must exist
    // (an empty path: standard error is discarded).
    // The pipe ends are close-on-exec on our side. Fails with "Cannot start video renderer".
    static Result<RendererProcess> start(const std::filesystem::path& program, const std::vector<std::string>& args,
                                         const std::filesystem::path& error_log);

    RendererProcess(RendererProcess&& other) noexcept;
    RendererProcess& operator=(RendererProcess&& other) noexcept;
    RendererProcess(const RendererProcess&) = delete;
    RendererProcess& operator=(const RendererProcess&) = delete;
    // Kills and reaps a child that was not waited for; closes what is still open.
    ~RendererProcess();

    // The write end of the child's standard input; the caller owns it once taken (-1 after).
    int take_input();
    // The read end of the child's standard output; the caller owns it once taken.
    int take_output();

    void kill();
    // Waits for the child to end and answers its wait status; fails when waiting fails.
    Result<int> wait();

private:
    RendererProcess(pid_t pid, int input, int output) : pid_(pid), input_(input), output_(output) {}
    void release();

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// SIGPIPE ignored for the whole process (once), so a write into a renderer that has ended fails
// with an error instead of ending the application.
void ignore_broken_pipes();

}  // namespace talvoy::creative_video
