// The record a fatal signal leaves behind. The handler may only use async-signal-safe calls, so
// it writes plain lines to a file whose name and first lines were prepared at start-up; the
// next start turns the record into an event.
//
//   talvoy-signal-record 1
//   release <release>
//   environment <environment>
//   image <base hex> <size hex> <build id hex or -> <path>     (each binary loaded at start-up)
//   signal <number>
//   frame <address hex> <backtrace_symbols line>              (innermost first)
//
// Records of earlier versions hold the backtrace_symbols lines alone as frames.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crash/event.h"

namespace talvoy::crash {

// The lines a record starts with: its tag, the release, the environment and the binaries loaded
// when it was prepared.
std::string signal_record_header(const EventSettings& settings, const std::vector<Image>& images = {});

struct SignalRecord {
    EventSettings settings;
    Fault fault;
};

// Reads a record; nothing when it is not one (truncated before the signal line, or foreign).
std::optional<SignalRecord> read_signal_record(std::string_view text);

// "SIGSEGV", ... for the signals that are reported; "SIG<number>" otherwise.
std::string signal_name(int signal);

}  // namespace talvoy::crash
