// Process-wide handlers of fatal faults: an uncaught C++ exception on any thread (through the
// terminate handler) and the fatal signals SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT.
//
// Only the first fault of a process is reported: the thread that claims it reports, a fault
// inside that report (or the abort that ends it) falls through to the previous handler, and any
// other thread that faults meanwhile waits for the process to end.
//
// - Terminate: ordinary code may run, so `on_terminate` builds, stores and sends the event, then
//   the previous terminate handler runs (printing the usual message and aborting).
// - Signals: only async-signal-safe calls. The handler creates a file of the prepared name with
//   O_EXCL, writes the prepared header, the signal number and the raw stack from where the
//   signal arrived (each frame's address and its backtrace_symbols_fd line), renames it into the
//   outbox's view, then hands the signal to the previous action. The record is sent at the next start, never by the dying process
//   itself.
//   The thread that installs the handlers gets an alternate signal stack, so a stack overflow
//   there is still recorded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "crash/event.h"

namespace talvoy::crash {

struct FatalHandlers {
    std::function<void(const Fault&)> on_terminate;
    std::string signal_record_path;
    std::string signal_record_header;
};

// Installs the handlers once per process; later calls do nothing.
void install_fatal_handlers(FatalHandlers handlers);

// Whether a fault of this process is being reported: the process is about to end.
bool fault_in_progress();

// The current thread's stack as frames, innermost first.
std::vector<Frame> capture_frames();

// The exception being handled (or the absence of one) described as a fault.
Fault describe_current_exception();

}  // namespace talvoy::crash
