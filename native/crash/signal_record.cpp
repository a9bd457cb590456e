/*
 * Prepares the opening lines of a signal record and turns a finished record back into a fault with
 * its settings. The two sides meet in the line order: signal_record_header writes tag, release,
 * environment and images, and read_signal_record takes them off in the same order, so a change to
 * one needs the same change in the other. Reading works on a view that next_line shortens with
 * each call.
 */
#include "crash/signal_record.h"

#include <csignal>
#include <algorithm>
#include <charconv>
#include <cstdio>

namespace talvoy::crash {
namespace {

constexpr std::string_view kTag = "talvoy-signal-record 1";

// Past the end it gives empty lines rather than failing, so a truncated record shows up as a field
// that is not found. A last line without a newline is taken whole.
std::string_view next_line(std::string_view& text) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

// The name must be followed by a space: "release 1.2" gives "1.2" and "release " an empty value,
// while "release" and "released x" give nothing.
std::optional<std::string_view> field(std::string_view line, std::string_view name) {
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ' ') return std::nullopt;
    return line.substr(name.size() + 1);
}

// "frame <address hex> <backtrace_symbols line>" as the handler writes it; a record of an earlier
// version holds the backtrace_symbols line alone.
Frame read_frame(std::string_view line) {
    const auto frame = field(line, "frame");
    if (!frame) return parse_frame(line);
    const std::string_view address = frame->substr(0, frame->find(' '));
    // When the line holds an address alone, address.size() + 1 is one past the end, where substr
    // would throw; the minimum makes the rest empty instead.
    Frame read = parse_frame(frame->substr(std::min(address.size() + 1, frame->size())));
    if (const auto raw = parse_address(address)) read.address = *raw;
    return read;
}

}  // namespace

std::string signal_record_header(const EventSettings& settings, const std::vector<Image>& images) {
    std::string header = std::string(kTag) + "\nrelease " + settings.release + "\nenvironment " + settings.environment + "\n";
    for (const Image& image : images) {
        char span[64];
        std::snprintf(span, sizeof span, "%jx %jx", static_cast<std::uintmax_t>(image.base),
                      static_cast<std::uintmax_t>(image.size));
        // The path goes last because it may hold spaces; the reader takes everything after the
        // build id as the path.
        header += "image " + std::string(span) + " " + (image.build_id.empty() ? "-" : image.build_id) + " " + image.path + "\n";
    }
    return header;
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
    std::string_view line = next_line(text);
    while (auto image = field(line, "image")) {
        // "<base hex> <size hex> <build id or -> <path>"
        Image parsed;
        // Takes one number and its space off the front: two calls turn "1000 2f00 ab12 /opt/a
        // b.so" into "ab12 /opt/a b.so".
        const auto hex = [&](std::uintptr_t& out) {
            const auto space = image->find(' ');
            const bool ok = space != std::string_view::npos &&
                            std::from_chars(image->data(), image->data() + space, out, 16).ec == std::errc();
            if (ok) image->remove_prefix(space + 1);
            return ok;
        };
        if (!hex(parsed.base) || !hex(parsed.size) || image->find(' ') == std::string_view::npos) return std::nullopt;
        const std::string_view build_id = image->substr(0, image->find(' '));
        parsed.build_id = build_id == "-" ? std::string() : std::string(build_id);
        parsed.path = std::string(image->substr(build_id.size() + 1));
        record.fault.images.push_back(std::move(parsed));
        line = next_line(text);
    }
    const auto number = field(line, "signal");
    if (!release || !environment || !number) return std::nullopt;
    int signal = 0;
    if (std::from_chars(number->data(), number->data() + number->size(), signal).ec != std::errc() || signal <= 0)
        return std::nullopt;
    record.settings = {std::string(*release), std::string(*environment)};
    record.fault.type = signal_name(signal);
    record.fault.value = "Fatal signal " + std::to_string(signal) + " (" + record.fault.type + ")";
    record.fault.mechanism = "signalhandler";
    record.fault.signal = signal;
    // Frames are optional: a record that ends at its signal line is still accepted.
    while (!text.empty())
        if (const auto line = next_line(text); !line.empty()) record.fault.frames.push_back(read_frame(line));
    return record;
}

}  // namespace talvoy::crash
