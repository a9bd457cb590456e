// The address of the crash-report service in DSN form: "https://<public key>@<host>[:port]/<project>".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvoy::crash {

struct Dsn {
    std::string text;        // the DSN as given, trimmed
    std::string public_key;
    std::string host;        // with ":port" when one was given
    std::string project_id;

    // Where envelopes are posted: "https://<host>/api/<project>/envelope/".
    std::string envelope_url() const;
    // The value of the "X-Sentry-Auth" header for a client named `client`.
    std::string auth_header(std::string_view client) const;
};

// Parses a DSN after trimming white space. Empty, or anything that is not an https DSN with a
// public key, a host and a numeric project, gives nothing: reporting stays off.
std::optional<Dsn> parse_dsn(std::string_view text);

}  // namespace talvoy::crash
