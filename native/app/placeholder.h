// Commands whose domain is not part of this build yet. They read their declared arguments
// exactly like the real command will (so argument failures already answer as they will), then
// answer kNotAvailable. A later change replaces one of them with the domain's real handler.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "app/command.h"

namespace talvoy::app {

inline constexpr std::string_view kNotAvailable = "This feature is not available yet.";

// One payload member: its key, whether it may be absent or null, and a check of its value
// that returns the JSON reader's reason.
struct Param {
    std::string_view key;
    std::function<Result<void>(const json::Json&)> check;
    bool optional = false;
};

template <class T>
Param param(std::string_view key) {
    return {key, [](const json::Json& v) -> Result<void> {
                auto read = json::read_value<T>(v);
                if (!read) return read.failure();
                return {};
            }};
}

// A member read by a record reader of its own domain.
template <class Reader>
Param record(std::string_view key, Reader reader) {
    return {key, [reader](const json::Json& v) -> Result<void> {
                auto read = reader(v);
                if (!read) return read.failure();
                return {};
            }};
}

inline Param optional(Param p) {
    p.optional = true;
    return p;
}

inline Param text(std::string_view key) { return param<std::string>(key); }
inline Param u64(std::string_view key) { return param<std::uint64_t>(key); }
inline Param u16(std::string_view key) { return param<std::uint16_t>(key); }
inline Param boolean(std::string_view key) { return param<bool>(key); }
inline Param value(std::string_view key) { return param<json::Json>(key); }
inline Param text_list(std::string_view key) { return param<std::vector<std::string>>(key); }
inline Param value_list(std::string_view key) { return param<std::vector<json::Json>>(key); }

// Reads `params` in order, then answers kNotAvailable.
Handler not_available(std::vector<Param> params = {});

// A raw-body command: a JSON payload is refused with `body_form_message`, bytes answer
// kNotAvailable.
Handler raw_body_not_available(std::string_view body_form_message);

// Whether `handler` is one of the two above, that is, its command is not built yet.
bool is_placeholder(const Handler& handler);

}  // namespace talvoy::app
