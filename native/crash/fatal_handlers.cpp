#include "crash/fatal_handlers.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace talvoy::crash {
namespace {

constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kMaxFrames = 64;

// Read by the signal handler: set once before the handlers are installed, never changed.
FatalHandlers* installed = nullptr;
const std::string* partial_record_path = nullptr;
std::terminate_handler previous_terminate = nullptr;
struct sigaction previous_actions[kFatalSignals.size()];
alignas(16) char alternate_stack[64 * 1024];

// The thread id that is reporting the process's fault; 0 while none is.
std::atomic<pid_t> reporting_thread{0};

enum class Claim { mine, again, other };

Claim claim_fault() {
    const pid_t self = gettid();
    pid_t expected = 0;
    if (reporting_thread.compare_exchange_strong(expected, self)) return Claim::mine;
    return expected == self ? Claim::again : Claim::other;
}

[[noreturn]] void wait_for_the_end() {
    for (;;) pause();
}

void write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written <= 0) return;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

// `number` in `base` (10 or 16, lower-case digits).
void write_number(int fd, std::uintptr_t number, unsigned base) {
    char digits[std::numeric_limits<std::uintptr_t>::digits10 + 1];
    std::size_t at = sizeof digits;
    do {
        digits[--at] = "0123456789abcdef"[number % base];
        number /= base;
    } while (number > 0 && at > 0);
    write_all(fd, digits + at, sizeof digits - at);
}

std::size_t slot_of(int signal) {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
        if (kFatalSignals[i] == signal) return i;
    return 0;
}

// Where the signal interrupted the thread; 0 where this machine's context is not known here.
std::uintptr_t interrupted_at(const void* context) {
    if (context == nullptr) return 0;
    const auto& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(machine.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(machine.pc);
#else
    (void)machine;
    return 0;
#endif
}

// Written under a name the outbox does not list and renamed when complete, so a report never
// goes out half-written.
void write_signal_record(int signal, const void* context) {
    const int fd = open(partial_record_path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string& header = installed->signal_record_header;
    write_all(fd, header.data(), header.size());
    write_all(fd, "signal ", 7);
    write_number(fd, static_cast<unsigned>(signal), 10);
    write_all(fd, "\n", 1);
    // Each frame's raw address, which the images of the header place, then what the dynamic
    // symbols say of it (a module and an exported function, where known). The stack starts where
    // the signal arrived: this handler's frames and the kernel's return path are left out, so the
    // first frame is the faulting instruction itself.
    void* frames[kMaxFrames];
    const int count = backtrace(frames, static_cast<int>(kMaxFrames));
    const std::uintptr_t interrupted = interrupted_at(context);
    int first = 0;
    while (first < count && reinterpret_cast<std::uintptr_t>(frames[first]) != interrupted) ++first;
    if (first == count) first = 0;
    for (int i = first; i < count; ++i) {
        write_all(fd, "frame ", 6);
        write_number(fd, reinterpret_cast<std::uintptr_t>(frames[i]), 16);
        write_all(fd, " ", 1);
        backtrace_symbols_fd(&frames[i], 1, fd);
    }
    fsync(fd);
    close(fd);
    rename(partial_record_path->c_str(), installed->signal_record_path.c_str());
}

void on_signal(int signal, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    const Claim claim = claim_fault();
    if (claim == Claim::other) wait_for_the_end();
    if (claim == Claim::mine) write_signal_record(signal, context);
    // Hand the signal to whoever had it before us: a sent signal (abort, kill) is raised again
    // and arrives when we return; a fault repeats by itself when the instruction runs again.
    sigaction(signal, &previous_actions[slot_of(signal)], nullptr);
    if (info == nullptr || info->si_code <= 0) raise(signal);
    errno = saved_errno;
}

[[noreturn]] void on_terminate() {
    const Claim claim = claim_fault();
    if (claim == Claim::other) wait_for_the_end();
    if (claim == Claim::mine) {
        try {
            installed->on_terminate(describe_current_exception());
        } catch (...) {
            // A report that fails is simply not sent.
        }
    }
    if (previous_terminate) previous_terminate();
    std::abort();
}

std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(name);
}

}  // namespace

bool fault_in_progress() { return reporting_thread.load() != 0; }

std::vector<Frame> capture_frames() {
    void* addresses[kMaxFrames];
    const int count = backtrace(addresses, static_cast<int>(kMaxFrames));
    std::unique_ptr<char*, decltype(&std::free)> lines(backtrace_symbols(addresses, count), &std::free);
    std::vector<Frame> frames;
    for (int i = 0; i < count; ++i) {
        Frame frame = lines ? parse_frame(lines.get()[i]) : Frame{};
        frame.address = reinterpret_cast<std::uintptr_t>(addresses[i]);
        frames.push_back(std::move(frame));
    }
    return frames;
}

Fault describe_current_exception() {
    Fault fault;
    fault.mechanism = "terminate";
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) {
        fault.type = "std::terminate";
        fault.value = "terminate called without an active exception";
    } else {
        fault.type = demangle(type->name());
        try {
            std::rethrow_exception(std::current_exception());
        } catch (const std::exception& error) {
            fault.value = error.what();
        } catch (...) {
            fault.value = "terminate called after throwing an instance of '" + fault.type + "'";
        }
    }
    fault.frames = capture_frames();
    fault.images = loaded_images();
    return fault;
}

void install_fatal_handlers(FatalHandlers handlers) {
    static std::once_flag once;
    std::call_once(once, [&] {
        installed = new FatalHandlers(std::move(handlers));  // both live until the process ends
        partial_record_path = new std::string(installed->signal_record_path + ".partial");
        // Loads the unwinder now: its first use allocates, which a signal handler must not.
        void* warm_up[1];
        backtrace(warm_up, 1);

        stack_t stack{};
        stack.ss_sp = alternate_stack;
        stack.ss_size = sizeof alternate_stack;
        sigaltstack(&stack, nullptr);

        struct sigaction action{};
        action.sa_sigaction = on_signal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kFatalSignals.size(); ++i) sigaction(kFatalSignals[i], &action, &previous_actions[i]);
        previous_terminate = std::set_terminate(on_terminate);
    });
}

}  // namespace talvoy::crash
