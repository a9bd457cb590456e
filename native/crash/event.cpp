/*
 * Turns a captured fault into the bytes that are posted. parse_frame reads stack lines into
 * frames, fault_event builds the JSON event from the fault, before_send strips and scrubs it into
 * the final text, and envelope wraps that text in its two header lines. The event from fault_event
 * still holds the host name and unscrubbed paths, so it has to pass through before_send before it
 * goes into an envelope.
 */
#include "crash/event.h"

#include <cxxabi.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "base/encoding.h"
#include "crash/scrub.h"

namespace talvoy::crash {
namespace {

std::string demangle(const std::string& name) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it is released with free. A name that is
    // not a mangled C++ one, such as "main", fails here and is returned as it is.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                         &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : name;
}

json::Json contexts() {
    utsname system{};
    uname(&system);
    return {
        {"os", {{"type", "os"}, {"name", system.sysname}, {"version", system.release}, {"kernel_version", system.version}}},
        {"device", {{"type", "device"}, {"arch", system.machine}}},
        {"runtime", {{"type", "runtime"}, {"name", "C++"}, {"version", std::to_string(__cplusplus)}}},
    };
}

std::string host_name() {
    // One byte less than the buffer is offered, so the zeroed last byte ends the string even if a
    // long name is cut off without a terminator.
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

}  // namespace

std::string rfc3339(std::int64_t ms) {
    // Whole seconds go through gmtime_r and the rest is printed as three digits: 1500 gives
    // "1970-01-01T00:00:01.500Z".
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

Frame parse_frame(std::string_view line) {
    Frame frame;
    // The address is the last bracketed part; the module and the symbol come before it.
    std::string_view before = line;
    if (const auto bracket = line.rfind('['); bracket != std::string_view::npos && line.ends_with(']')) {
        // The length leaves out both brackets. An address that cannot be parsed becomes 0, which
        // means unknown.
        frame.address = parse_address(line.substr(bracket + 1, line.size() - bracket - 2)).value_or(0);
        before = line.substr(0, bracket);
        while (before.ends_with(' ')) before.remove_suffix(1);
    }
    const auto open = before.rfind('(');
    if (!before.ends_with(')') || open == std::string_view::npos) {
        frame.module = std::string(before);
        return frame;
    }
    frame.module = std::string(before.substr(0, open));
    const std::string_view inside = before.substr(open + 1, before.size() - open - 2);
    const auto plus = inside.rfind('+');
    const std::string symbol(inside.substr(0, plus));
    // "_Z3foov+0x1f" becomes "foo()+0x1f"; "+0x1f" has no symbol and leaves the function empty.
    // Without a plus sign, `plus` is npos, and min turns it into an empty suffix where substr
    // would throw.
    if (!symbol.empty()) frame.function = demangle(symbol) + std::string(inside.substr(std::min(plus, inside.size())));
    return frame;
}

json::Json fault_event(const Fault& fault, const EventSettings& settings, std::int64_t now_ms) {
    json::Json frames = json::Json::array();
    std::vector<std::uintptr_t> addresses;
    // The service wants the outermost frame first.
    for (auto it = fault.frames.rbegin(); it != fault.frames.rend(); ++it) {
        json::Json frame = json::Json::object();
        if (!it->function.empty()) frame["function"] = it->function;
        // The image's path is preferred to the module name from the stack, so that a frame and its
        // debug image carry the same name.
        const Image* image = it->address != 0 ? image_at(fault.images, it->address) : nullptr;
        frame["package"] = image != nullptr ? image->path : it->module;
        if (it->address != 0) {
            frame["instruction_addr"] = hex_address(it->address);
            addresses.push_back(it->address);
        }
        frames.push_back(std::move(frame));
    }
    json::Json mechanism = {{"type", fault.mechanism}, {"handled", false}};
    if (fault.signal) mechanism["meta"] = {{"signal", {{"number", *fault.signal}, {"name", fault.type}}}};
    json::Json exception = {{"type", fault.type}, {"value", fault.value}, {"mechanism", mechanism}};
    if (!frames.empty()) exception["stacktrace"] = {{"frames", std::move(frames)}};

    std::string id = base::uuid_v4();
    // The event id is the UUID's 32 hex digits without dashes.
    std::erase(id, '-');
    json::Json event = {
        {"event_id", id},
        {"timestamp", rfc3339(now_ms)},
        {"platform", "native"},
        {"level", "fatal"},
        {"release", settings.release},
        {"environment", settings.environment},
        {"server_name", host_name()},
        {"exception", {{"values", json::Json::array({std::move(exception)})}}},
        {"contexts", contexts()},
        {"sdk", {{"name", "talvoy.native"}, {"version", "1.0.0"}}},
    };
    if (json::Json images = debug_images(fault.images, addresses); !images.empty())
        event["debug_meta"] = {{"images", std::move(images)}};
    return event;
}

std::optional<std::string> before_send(json::Json event) {
    event.erase("server_name");
    // The round trip through text replaces bytes that are not UTF-8 before scrub_value sees the
    // strings.
    auto converted = json::parse(json::compact(event));
    if (!converted) return std::nullopt;
    scrub_value(*converted);
    auto payload = json::compact(*converted);
    // Scrubbing has changed strings, so the final text is parsed once more and dropped if it is no
    // longer valid JSON.
    if (!json::parse(payload)) return std::nullopt;
    return payload;
}

std::string envelope(const Dsn& dsn, std::string_view event_id, std::string_view payload, std::int64_t now_ms) {
    const json::Json header = {{"event_id", event_id}, {"dsn", dsn.text}, {"sent_at", rfc3339(now_ms)}};
    // The length counts the payload's bytes without the line end added after it, so the payload
    // must be appended unchanged.
    const json::Json item = {{"type", "event"}, {"length", payload.size()}, {"content_type", "application/json"}};
    std::string out = json::compact(header);
    out += '\n';
    out += json::compact(item);
    out += '\n';
    out.append(payload);
    out += '\n';
    return out;
}

}  // namespace talvoy::crash
