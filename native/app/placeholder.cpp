/*
 * Makes handlers for commands that check their arguments as usual and then fail with
 * kNotAvailable. The wrapper type around each lambda is what is_placeholder() later recognises.
 */
#include "app/placeholder.h"

namespace talvoy::app {
namespace {

// Every placeholder body is wrapped in this type, so the table can tell them from built ones.
struct Placeholder {
    Handler body;
    Result<Reply> operator()(Invocation& call) const { return body(call); }
};

}  // namespace

Handler not_available(std::vector<Param> params) {
    return Placeholder{[params = std::move(params)](Invocation& call) -> Result<Reply> {
        for (const auto& p : params) {
            // Reduces any checked value to true, so parameters of different types can share one
            // call; a failure passes through unchanged.
            const auto check = [&p](const json::Json& v) -> Result<bool> {
                auto checked = p.check(v);
                if (!checked) return checked.failure();
                return true;
            };
            if (p.optional) {
                TALVOY_TRY(auto ignored, call.optional_arg<bool>(p.key, check));
                (void)ignored;
            } else {
                TALVOY_TRY(auto ignored, call.arg<bool>(p.key, check));
                (void)ignored;
            }
        }
        return fail(std::string(kNotAvailable));
    }};
}

Handler raw_body_not_available(std::string_view body_form_message) {
    return Placeholder{[message = std::string(body_form_message)](Invocation& call) -> Result<Reply> {
        // The wrong form of body is reported first, as a real handler would need the bytes.
        if (!call.has_bytes()) return fail(message);
        return fail(std::string(kNotAvailable));
    }};
}

// The lookup goes by exact type, so any other handler gives null and answers false.
bool is_placeholder(const Handler& handler) { return handler.target<Placeholder>() != nullptr; }

}  // namespace talvoy::app
