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
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

}  // namespace

std::string rfc3339(std::int64_t ms) {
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
    const auto open = line.find('(');
    const auto bracket = line.rfind(" [");
    frame.module = std::string(line.substr(0, std::min(open, bracket)));
    if (open != std::string_view::npos && bracket != std::string_view::npos && open < bracket) {
        std::string_view inside = line.substr(open + 1, bracket - open - 1);
        if (inside.ends_with(')')) inside.remove_suffix(1);
        const auto plus = inside.rfind('+');
        const std::string symbol(inside.substr(0, plus));
        frame.function = symbol.empty() ? std::string() : demangle(symbol);
        if (plus != std::string_view::npos && !frame.function.empty())
            frame.function += std::string(inside.substr(plus));
    }
    if (bracket != std::string_view::npos) {
        std::string_view address = line.substr(bracket + 2);
        if (address.ends_with(']')) address.remove_suffix(1);
        frame.address = std::string(address);
    }
    return frame;
}

json::Json fault_event(const Fault& fault, const EventSettings& settings, std::int64_t now_ms) {
    json::Json frames = json::Json::array();
    std::vector<std::string> modules;
    for (const Frame& frame : fault.frames) modules.push_back(frame.module);
    // The service wants the outermost frame first.
    for (auto it = fault.frames.rbegin(); it != fault.frames.rend(); ++it) {
        json::Json frame = json::Json::object();
        if (!it->function.empty()) frame["function"] = it->function;
        frame["package"] = it->module;
        if (!it->address.empty()) frame["instruction_addr"] = it->address;
        frames.push_back(std::move(frame));
    }
    json::Json mechanism = {{"type", fault.mechanism}, {"handled", false}};
    if (fault.signal) mechanism["meta"] = {{"signal", {{"number", *fault.signal}, {"name", fault.type}}}};
    json::Json exception = {{"type", fault.type}, {"value", fault.value}, {"mechanism", mechanism}};
    if (!frames.empty()) exception["stacktrace"] = {{"frames", std::move(frames)}};

    std::string id = base::uuid_v4();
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
    if (json::Json images = debug_images(fault.images, modules); !images.empty())
        event["debug_meta"] = {{"images", std::move(images)}};
    return event;
}

std::optional<std::string> before_send(json::Json event) {
    event.erase("server_name");
    auto converted = json::parse(json::compact(event));
    if (!converted) return std::nullopt;
    scrub_value(*converted);
    auto payload = json::compact(*converted);
    if (!json::parse(payload)) return std::nullopt;
    return payload;
}

std::string envelope(const Dsn& dsn, std::string_view event_id, std::string_view payload, std::int64_t now_ms) {
    const json::Json header = {{"event_id", event_id}, {"dsn", dsn.text}, {"sent_at", rfc3339(now_ms)}};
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
