// An HTTPS server on 127.0.0.1 that stands in for one or more public services in tests. It
// answers TLS for the services' real host names with a certificate of the TestAuthority; the
// client reaches it through its connect-to setting, so URLs keep their real hosts.
//
// Answers come from two places: scripted answers (queued per method and path, each used once,
// checked first) and routes (handlers that play a stateful model of the service). Every request
// is logged. Unmatched requests get 404 with an App Store Connect-style error body.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/json.h"
#include "fakes/test_authority.h"
#include "http/client.h"

namespace httplib {
class SSLServer;
}

namespace talvoy::fakes {

struct RecordedRequest {
    std::string method;
    std::string host;    // from the Host header, without the port
    std::string path;    // without the query
    std::string query;   // raw, without "?"
    std::multimap<std::string, std::string> query_params;  // decoded
    http::Headers headers;
    std::string body;
    std::vector<std::string> captures;  // path segments matched by "*" in a route
    bool held = false;                  // kept unanswered by hold()
    int answered_status = 0;            // what the fake answered, filled in after answering
    std::string answered_body;

    // The header's value, or "" when absent.
    std::string header(std::string_view name) const;
    // The first decoded query parameter of that name, or "".
    std::string param(const std::string& name) const;
    // The body parsed as JSON (null when it is not JSON).
    json::Json json() const;
};

struct Answer {
    enum class Framing {
        normal,     // Content-Length and the whole body
        chunked,    // no Content-Length: chunked transfer encoding
        truncated,  // declares the whole length, sends half the body and closes the connection
        // `streamed_length` bytes of filler made while sending, never held whole: with that
        // Content-Length (declared) or chunked without one (undeclared).
        streamed_declared,
        streamed_undeclared,
    };

    int status = 200;
    http::Headers headers;
    std::string body;
    std::string content_type = "application/json";
    // Waits this long before answering; a server being stopped ends the wait at once, so a
    // delay of `never` stands for a service that does not answer.
    std::chrono::milliseconds delay{0};
    static constexpr std::chrono::milliseconds never = std::chrono::hours(24);
    Framing framing = Framing::normal;
    std::uint64_t streamed_length = 0;

    static Answer json(int status, const json::Json& body);
    static Answer empty(int status);
    static Answer redirect(int status, std::string location);
    // An App Store Connect-style error: {"errors":[{"status":..,"code":..,"title":..,"detail":..}]}
    static Answer error(int status, std::string detail);

    Answer& with_header(std::string name, std::string value);
};

using Handler = std::function<Answer(const RecordedRequest&)>;

class FakeServer {
public:
    // Serves the given host names; throws when it cannot listen.
    FakeServer(const TestAuthority& authority, std::vector<std::string> hosts);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return port_; }
    const std::vector<std::string>& hosts() const { return hosts_; }
    // Client network settings that send every served host's port 443 here and trust the
    // test authority.
    http::Network network() const;

    // Queues an answer for the next request with this method and path ("*" matches any one
    // path segment; a path of just "*" any path). `host` empty matches every host.
    void script(const std::string& method, const std::string& path, Answer answer,
                const std::string& host = "");
    // A handler for every request with this method and path pattern, after scripted answers.
    void route(const std::string& method, const std::string& path, Handler handler,
               const std::string& host = "");

    // The same, checked before the routes added so far: a model added on top takes over a path.
    void route_first(const std::string& method, const std::string& path, Handler handler,
                     const std::string& host = "");

    // Leaves every request with this method and path pattern unanswered until the server stops
    // (checked before scripted answers); for tests that end a client in the middle of a step.
    void hold(const std::string& method, const std::string& path);
    // The same for the first matching request only; later ones are answered as usual (a crash
    // test's next process finds the service working).
    void hold_once(const std::string& method, const std::string& path);
    // Holds the n-th request from now on (1: the next one), whatever its path (or, with a method,
    // the n-th with that method and path pattern): unanswered until release_held() or the server
    // stops. With `apply_first` the request takes effect (its answer is made) before it is held,
    // like a service that dies before it could answer.
    void hold_nth(std::size_t n, bool apply_first = false, const std::string& method = "",
                  const std::string& path = "");
    // Lets every request held so far go on with its answer.
    void release_held();
    // Keeps the first `count` requests with this method and path waiting until `count` of them
    // are on their way at once, then answers them as usual (for tests of parallel requests). A
    // client that never sends that many together is answered after a minute, so its test fails
    // on what it checks instead of hanging.
    void gather(const std::string& method, const std::string& path, std::size_t count,
                const std::string& host = "");
    // Told of every request once it is answered (or, when held, once it arrived), on the
    // server's thread.
    void on_request(std::function<void(const RecordedRequest&)> observer);

    std::vector<RecordedRequest> requests() const;
    std::size_t request_count() const;
    // How many client connections the requests so far came over (cleared with the log); with a
    // host, those that carried requests for that host.
    std::size_t connection_count() const;
    std::size_t connection_count(const std::string& host) const;
    void clear_log();

private:
    struct Rule {
        std::string method;
        std::string host;
        std::vector<std::string> segments;
        bool any_path = false;
        std::vector<Answer> queue;  // scripted answers, front first
        Handler handler;
        bool once = false;  // a hold that has held its one request
        bool used = false;
    };
    static bool matches(const Rule& rule, const RecordedRequest& request,
                        std::vector<std::string>& captures);
    Answer answer(RecordedRequest& request, std::size_t& index);
    Answer answer_now(RecordedRequest& request, std::size_t& index);
    void wait_if_gathered(const RecordedRequest& request);

    std::vector<std::string> hosts_;
    Identity identity_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::string ca_file_;

    mutable std::mutex mutex_;
    std::condition_variable stopping_changed_;
    bool stopping_ = false;
    std::vector<Rule> holds_;
    std::size_t hold_countdown_ = 0;  // 0: no n-th request is held
    bool hold_apply_first_ = false;
    std::optional<Rule> hold_counted_;  // the requests the countdown counts; all when empty
    std::size_t releases_ = 0;
    std::function<void(const RecordedRequest&)> observer_;
    std::vector<Rule> scripted_;
    std::vector<Rule> routes_;
    std::vector<RecordedRequest> log_;
    // The clients' addresses and ports, with the hosts their requests named.
    std::set<std::tuple<std::string, int, std::string>> connections_;
    std::optional<Rule> gathered_;  // what gather() waits for
    std::size_t gather_count_ = 0;
    std::size_t gather_arrived_ = 0;
};

}  // namespace talvoy::fakes
