// Crash events and their envelopes in the crash-report service's format: one event per fatal
// fault, with its exception, stack trace and the operating-system, device and runtime contexts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "crash/dsn.h"
#include "crash/images.h"

namespace talvoy::crash {

struct Frame {
    std::string module;         // the binary or shared library, as the stack's symbols name it
    std::string function;       // demangled where possible; may be empty
    std::uintptr_t address = 0;  // instruction address; 0 when unknown
};

struct Fault {
    std::string type;       // exception type or signal name ("std::runtime_error", "SIGSEGV")
    std::string value;      // message
    std::string mechanism;  // "terminate" or "signalhandler"
    std::optional<int> signal;
    std::vector<Frame> frames;  // innermost first, as captured
    std::vector<Image> images;  // the binaries loaded when it happened
};

struct EventSettings {
    std::string release;
    std::string environment;
};

// The event for a fatal fault. A frame inside one of the fault's images is named by that image's
// path, and the images that hold frames are its debug images. Texts may hold any bytes: the
// JSON text of the event carries bytes that are not UTF-8 as U+FFFD.
json::Json fault_event(const Fault& fault, const EventSettings& settings, std::int64_t now_ms);

// The before-send step: drops the server name, converts the event to its JSON text and back,
// scrubs every string of home-folder names, and returns the compact payload to send. Nothing
// when the conversion fails: an event is never sent unscrubbed.
std::optional<std::string> before_send(json::Json event);

// One event as an envelope: header line, item header line, payload.
std::string envelope(const Dsn& dsn, std::string_view event_id, std::string_view payload, std::int64_t now_ms);

// A frame from a backtrace_symbols line: "module(function+0x1f)[0x4005d2]", "module(+0x1f)[...]",
// "[0x4005d2]"; older C libraries put a space before the bracket.
Frame parse_frame(std::string_view line);

// "2026-03-01T12:00:00.000Z".
std::string rfc3339(std::int64_t ms);

}  // namespace talvoy::crash
