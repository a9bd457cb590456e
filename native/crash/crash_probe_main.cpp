// Starts crash reporting against a loopback fake and then fails in the way its last argument
// names: "abort", "segv" (raised on the main thread), "thread-segv" (a worker writes to a page it
// may not touch), "throw" (uncaught on the main thread) or "thread-throw".
//   crash_probe <outbox> <dsn> <host> <port> <ca file> <how>
#include <sys/mman.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "crash/crash_reports.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: crash_probe <outbox> <dsn> <host> <port> <ca file> <how>\n");
        return 2;
    }
    // The probe fails on purpose: it leaves no core file behind, wherever it runs.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    talvoy::crash::Options options;
    options.outbox = argv[1];
    options.dsn = argv[2];
    options.network.connect_to.push_back({argv[3], 443, "127.0.0.1", std::stoi(argv[4])});
    options.network.extra_ca_file = argv[5];
    const auto guard = talvoy::crash::init("1.2.3", options);
    if (!guard) return 3;

    const std::string how = argv[6];
    if (how == "abort") std::abort();
    if (how == "segv") std::raise(SIGSEGV);
    if (how == "throw") throw std::runtime_error("failed in /home/probe-user/work/main.cpp");
    if (how == "thread-segv") {
        // Not a null pointer, which the undefined-behaviour sanitizer would stop before the fault.
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) return 5;
        std::thread([page] { *static_cast<volatile int*>(page) = 1; }).join();
    }
    if (how == "thread-throw") {
        std::thread([] { throw std::logic_error("worker failed"); }).join();
    }
    return 4;
}
