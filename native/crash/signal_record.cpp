#include "crash/signal_record.h"

#include <csignal>
#include <charconv>

namespace talvoy::crash {
namespace {

constexpr std::string_view kTag = "talvoy-signal-record 1";

std::string_view next_line(std::string_view& text) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

std::optional<std::string_view> field(std::string_view line, std::string_view name) {
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ' ') return std::nullopt;
    return line.substr(name.size() + 1);
}

}  // namespace

std::string signal_record_header(const EventSettings& settings) {
    return std::string(kTag) + "\nrelease " + settings.release + "\nenvironment " + settings.environment + "\n";
}

std::string signal_name(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "SIG" + std::to_string(signal);
    }
}

std::optional<SignalRecord> read_signal_record(std::string_view text) {
    if (next_line(text) != kTag) return std::nullopt;
    SignalRecord record;
    const auto release = field(next_line(text), "release");
    const auto environment = field(next_line(text), "environment");
    const auto number = field(next_line(text), "signal");
    if (!release || !environment || !number) return std::nullopt;
    int signal = 0;
    if (std::from_chars(number->data(), number->data() + number->size(), signal).ec != std::errc() || signal <= 0)
        return std::nullopt;
    record.settings = {std::string(*release), std::string(*environment)};
    record.fault.type = signal_name(signal);
    record.fault.value = "Fatal signal " + std::to_string(signal) + " (" + record.fault.type + ")";
    record.fault.mechanism = "signalhandler";
    record.fault.signal = signal;
    while (!text.empty())
        if (const auto line = next_line(text); !line.empty()) record.fault.frames.push_back(parse_frame(line));
    return record;
}

}  // namespace talvoy::crash
