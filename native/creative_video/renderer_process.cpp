/*
 * Starts a child with two pipes and owns its process id and the parent's pipe ends until they are
 * taken or released. A descriptor or process id of -1 means nothing is held, and each move, take,
 * close and wait leaves that value behind. This lets the cleanup run on every path without closing
 * or killing anything twice.
 */
#include "creative_video/renderer_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

extern char** environ;

namespace talvoy::creative_video {

namespace {

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Both ends close on every early return from start; an end that is handed over is replaced by -1
// first.
struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() {
        close_fd(read);
        close_fd(write);
    }
    bool open() {
        int fds[2];
        // The flag is set as the pipe is created, so a child spawned by another thread at that
        // moment cannot inherit an end and hold the pipe open.
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
};

struct FileActions {
    posix_spawn_file_actions_t actions;
    // Declared after `actions`, which it initialises; the destructor may only destroy what was
    // initialised successfully.
    bool ready = posix_spawn_file_actions_init(&actions) == 0;
    ~FileActions() {
        if (ready) posix_spawn_file_actions_destroy(&actions);
    }
};

}  // namespace

void ignore_broken_pipes() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

Result<RendererProcess> RendererProcess::start(const std::filesystem::path& program,
                                               const std::vector<std::string>& args,
                                               const std::filesystem::path& error_log) {
    ignore_broken_pipes();
    const auto cannot_start = [] { return fail("Cannot start video renderer"); };
    Pipe input, output;
    if (!input.open() || !output.open()) return cannot_start();
    FileActions files;
    if (!files.ready) return cannot_start();
    // The child's copies made by dup2 are not close-on-exec; every other descriptor of ours is.
    if (posix_spawn_file_actions_adddup2(&files.actions, input.read, STDIN_FILENO) != 0 ||
        posix_spawn_file_actions_adddup2(&files.actions, output.write, STDOUT_FILENO) != 0 ||
        posix_spawn_file_actions_addopen(&files.actions, STDERR_FILENO,
                                         error_log.empty() ? "/dev/null" : error_log.c_str(),
                                         O_WRONLY | O_APPEND | O_NOFOLLOW, 0) != 0) {
        return cannot_start();
    }
    std::vector<std::string> texts;
    texts.reserve(args.size() + 1);
    texts.push_back(program.string());
    texts.insert(texts.end(), args.begin(), args.end());
    // The pointers are taken only once `texts` is complete, since growing the vector could move
    // the strings. It has to stay alive until posix_spawn returns.
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn returns an error number rather than -1, and unlike posix_spawnp it does not
    // search PATH.
    if (::posix_spawn(&pid, program.c_str(), &files.actions, nullptr, argv.data(), environ) != 0) {
        return cannot_start();
    }
    // The two exchanged ends survive the Pipe destructors, while the child's ends close here on
    // return. If our copy of the output's write end stayed open, a reader would never see the end
    // of the output.
    RendererProcess process(pid, std::exchange(input.write, -1), std::exchange(output.read, -1));
    return process;
}

RendererProcess::RendererProcess(RendererProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_(std::exchange(other.input_, -1)),
      output_(std::exchange(other.output_, -1)) {}

RendererProcess& RendererProcess::operator=(RendererProcess&& other) noexcept {
    if (this != &other) {
        // The child held so far is killed and reaped before the other one is taken over.
        release();
        pid_ = std::exchange(other.pid_, -1);
        input_ = std::exchange(other.input_, -1);
        output_ = std::exchange(other.output_, -1);
    }
    return *this;
}

RendererProcess::~RendererProcess() { release(); }

void RendererProcess::release() {
    close_fd(input_);
    close_fd(output_);
    if (pid_ > 0) {
        // Killing first keeps the wait from lasting as long as the render would have.
        kill();
        (void)wait();
    }
}

int RendererProcess::take_input() { return std::exchange(input_, -1); }
int RendererProcess::take_output() { return std::exchange(output_, -1); }

void RendererProcess::kill() {
    // After wait the id is -1, so a number the system has since given to another process is not
    // signalled.
    if (pid_ > 0) ::kill(pid_, SIGKILL);
}

Result<int> RendererProcess::wait() {
    // Without this check, waitpid with -1 would reap any child of the application.
    if (pid_ <= 0) return fail("Video export stopped unexpectedly");
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid_, &status, 0);
    } while (done < 0 && errno == EINTR);
    pid_ = -1;
    if (done < 0) return fail("Video export stopped unexpectedly");
    return status;
}

}  // namespace talvoy::creative_video
