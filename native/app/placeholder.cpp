#include "app/placeholder.h"

namespace talvoy::app {

Handler not_available(std::vector<Param> params) {
    return [params = std::move(params)](Invocation& call) -> Result<Reply> {
        for (const auto& p : params) {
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
    };
}

Handler raw_body_not_available(std::string_view body_form_message) {
    return [message = std::string(body_form_message)](Invocation& call) -> Result<Reply> {
        if (!call.has_bytes()) return fail(message);
        return fail(std::string(kNotAvailable));
    };
}

}  // namespace talvoy::app
