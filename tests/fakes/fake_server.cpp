/*
 * Runs a TLS server on a loopback port and picks each answer from rules that tests set. One
 * handler takes every request: it copies it, makes it wait if it is being gathered, gets an Answer
 * and a log index, tells the observer, sits out the delay and sets up the body in the wanted
 * framing. The countdown hold is tried first, then holds, scripted answers and routes, with 404
 * last. mutex_ guards rules, log and counters, but route handlers and observers run without it.
 * stopping_changed_ serves shutdown, releases and gathering alike, so each waiter checks its own
 * condition.
 */
#include "fakes/fake_server.h"

#include <httplib.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace talvoy::fakes {

namespace {

// Empty segments are dropped, so "/a//b/" and "a/b" give the same list, and slashes at either end
// make no difference to rule matching.
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> segments;
    std::string current;
    std::istringstream in(path);
    while (std::getline(in, current, '/'))
        if (!current.empty()) segments.push_back(current);
    return segments;
}

std::string reason(int status) {
    const auto phrase = http::reason_phrase(status);
    return phrase.empty() ? "Error" : std::string(phrase);
}

// Writes up to 64 KiB of filler; false once the client has gone.
bool write_filler(httplib::DataSink& sink, size_t, size_t length) {
    // One static block serves every call, so a body of any length costs 64 KiB of memory: 100 KiB
    // go out as 65536 and then 36864 bytes.
    static const std::string kFiller(64 * 1024, 'x');
    return sink.write(kFiller.data(), std::min(length, kFiller.size()));
}

}  // namespace

std::string RecordedRequest::header(std::string_view name) const {
    const std::string* value = http::find_header(headers, name);
    return value ? *value : std::string();
}

std::string RecordedRequest::param(const std::string& name) const {
    const auto found = query_params.find(name);
    return found == query_params.end() ? std::string() : found->second;
}

json::Json RecordedRequest::json() const {
    auto parsed = json::parse(body);
    return parsed ? *parsed : json::Json();
}

Answer Answer::json(int status, const json::Json& body) {
    Answer answer;
    answer.status = status;
    answer.body = json::compact(body);
    return answer;
}

// Clearing the type matters: with the body empty as well, normal framing then sets no content at
// all.
Answer Answer::empty(int status) {
    Answer answer;
    answer.status = status;
    answer.content_type.clear();
    return answer;
}

Answer Answer::redirect(int status, std::string location) {
    Answer answer = empty(status);
    answer.headers.push_back({"Location", std::move(location)});
    return answer;
}

Answer Answer::error(int status, std::string detail) {
    json::Json error = json::Json::object();
    error["id"] = "00000000-0000-4000-8000-000000000000";
    error["status"] = std::to_string(status);
    error["code"] = status == 404 ? "NOT_FOUND" : status == 409 ? "ENTITY_ERROR" : "ERROR";
    error["title"] = reason(status);
    error["detail"] = std::move(detail);
    json::Json body = json::Json::object();
    body["errors"] = json::Json::array({error});
    return json(status, body);
}

Answer& Answer::with_header(std::string name, std::string value) {
    headers.push_back({std::move(name), std::move(value)});
    return *this;
}

FakeServer::FakeServer(const TestAuthority& authority, std::vector<std::string> hosts)
    : hosts_(std::move(hosts)), identity_(authority.issue(hosts_)), ca_file_(authority.ca_file()) {
    server_ = std::make_unique<httplib::SSLServer>(identity_.certificate(), identity_.key());
    if (!server_->is_valid()) throw std::runtime_error("fake server: TLS set-up failed");
    // Without it the last small record of each answer waits for the client's delayed
    // acknowledgement: some 40 ms per request.
    server_->set_tcp_nodelay(true);

    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest request;
        request.method = req.method;
        request.host = req.get_header_value("Host");
        // Drops a port, so "host:8443" matches rules for "host". A bracketed IPv6 address is left
        // whole, as its last colon may belong to the address.
        if (const auto colon = request.host.rfind(':');
            colon != std::string::npos && request.host.find(']') == std::string::npos)
            request.host.resize(colon);
        request.path = req.path;
        if (const auto mark = req.target.find('?'); mark != std::string::npos)
            request.query = req.target.substr(mark + 1);
        for (const auto& [key, value] : req.params) request.query_params.emplace(key, value);
        for (const auto& [key, value] : req.headers) request.headers.push_back({key, value});
        request.body = req.body;
        {
            std::lock_guard lock(mutex_);
            connections_.emplace(req.remote_addr, req.remote_port, request.host);
        }
        wait_if_gathered(request);

        std::size_t index = 0;
        const Answer answer = this->answer(request, index);
        std::function<void(const RecordedRequest&)> observer;
        std::size_t releases = 0;
        {
            std::lock_guard lock(mutex_);
            // Read before the observer runs, so that a release_held called from the observer
            // already counts and ends the wait below.
            releases = releases_;
            if (index < log_.size()) {
                // A held entry keeps its answer fields untouched, since the client has not been
                // given that answer.
                if (!log_[index].held) {
                    log_[index].answered_status = answer.status;
                    log_[index].answered_body = answer.body;
                }
                request = log_[index];
            }
            observer = observer_;
        }
        // Called through a copy and without mutex_, so the observer may use the server's own
        // methods, which lock it.
        if (observer) observer(request);
        if (answer.delay.count() > 0) {
            std::unique_lock lock(mutex_);
            // Ends early on shutdown or on a release made after the count was read. The answer is
            // then sent as usual, so a released hold gives its 503, or the real result if that was
            // applied first.
            stopping_changed_.wait_for(lock, answer.delay,
                                       [this, releases] { return stopping_ || releases_ != releases; });
        }
        res.status = answer.status;
        for (const auto& header : answer.headers) res.set_header(header.name, header.value);
        const std::string type =
            answer.content_type.empty() ? std::string("application/octet-stream") : answer.content_type;
        switch (answer.framing) {
            case Answer::Framing::normal:
                if (!answer.body.empty() || !answer.content_type.empty())
                    res.set_content(answer.body, type.c_str());
                break;
            case Answer::Framing::chunked:
                // The providers run after this handler has returned, so they capture copies and do
                // not refer to answer.
                res.set_chunked_content_provider(
                    type, [body = answer.body](size_t, httplib::DataSink& sink) {
                        sink.write(body.data(), body.size());
                        sink.done();
                        return true;
                    });
                break;
            case Answer::Framing::truncated:
                // Announces the whole size but sends half: of 100 bytes the client gets 50 and
                // then no more.
                res.set_content_provider(
                    answer.body.size(), type,
                    [body = answer.body](size_t, size_t, httplib::DataSink& sink) {
                        sink.write(body.data(), body.size() / 2);
                        return false;  // breaks the connection off
                    });
                break;
            case Answer::Framing::streamed_declared:
                res.set_content_provider(
                    answer.streamed_length, type,
                    [](size_t offset, size_t length, httplib::DataSink& sink) {
                        return write_filler(sink, offset, length);
                    });
                break;
            case Answer::Framing::streamed_undeclared:
                res.set_chunked_content_provider(
                    type, [total = answer.streamed_length](size_t offset, httplib::DataSink& sink) {
                        // Without a declared length only done() ends the body, so the provider is
                        // called again until offset reaches the total.
                        if (offset >= total) {
                            sink.done();
                            return true;
                        }
                        return write_filler(sink, offset, static_cast<size_t>(total - offset));
                    });
                break;
        }
    };
    server_->Get(".*", handle);
    server_->Post(".*", handle);
    server_->Put(".*", handle);
    server_->Patch(".*", handle);
    server_->Delete(".*", handle);
    server_->Options(".*", handle);
    // Like the real services, keep a connection open for many requests (the library's default is 5).
    server_->set_keep_alive_max_count(10'000);

    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("fake server: cannot listen on 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only ends a server that already runs its accept loop: wait for it to start.
    for (int waited = 0; !server_->is_running(); ++waited) {
        if (waited == 5000) throw std::runtime_error("fake server: the accept loop did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The order matters: the flag and the wake-up free handlers that sit in a delay or a gathering,
// then idle client connections are closed, and only after that can stop and join finish without
// waiting for them.
FakeServer::~FakeServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopping_changed_.notify_all();
    // The server's threads wait on open client connections until they close.
    http::close_idle_connections();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

http::Network FakeServer::network() const {
    http::Network network;
    for (const auto& host : hosts_) network.connect_to.push_back({host, 443, "127.0.0.1", port_});
    network.extra_ca_file = ca_file_;
    return network;
}

void FakeServer::script(const std::string& method, const std::string& path, Answer answer,
                        const std::string& host) {
    std::lock_guard lock(mutex_);
    for (auto& rule : scripted_) {
        if (rule.method == method && rule.host == host && rule.segments == split_path(path) &&
            rule.any_path == (path == "*")) {
            rule.queue.push_back(std::move(answer));
            return;
        }
    }
    Rule rule{method, host, split_path(path), path == "*", {std::move(answer)}, nullptr};
    scripted_.push_back(std::move(rule));
}

// The rule stays in force after release_held, which frees only the requests waiting at that
// moment; later matches are held again.
void FakeServer::hold(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    holds_.push_back(Rule{method, "", split_path(path), path == "*", {}, nullptr});
}

void FakeServer::hold_once(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    Rule rule{method, "", split_path(path), path == "*", {}, nullptr};
    rule.once = true;
    holds_.push_back(std::move(rule));
}

// Counts from 1: with n = 3, two counted requests pass and the third is held; 0 turns the
// countdown off. An empty method counts every request, otherwise only matching ones count. With
// apply_first the request is answered inside the server and just its reply is withheld; without it
// no other rule sees the request.
void FakeServer::hold_nth(std::size_t n, bool apply_first, const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    hold_countdown_ = n;
    hold_apply_first_ = apply_first;
    hold_counted_.reset();
    if (!method.empty()) hold_counted_ = Rule{method, "", split_path(path), path == "*", {}, nullptr};
}

void FakeServer::release_held() {
    {
        std::lock_guard lock(mutex_);
        // A counter needs no reset: each waiter compares it with the value it read itself, so
        // later holds start afresh.
        ++releases_;
    }
    stopping_changed_.notify_all();
}

void FakeServer::gather(const std::string& method, const std::string& path, std::size_t count,
                        const std::string& host) {
    std::lock_guard lock(mutex_);
    gathered_ = Rule{method, host, split_path(path), path == "*", {}, nullptr};
    gather_count_ = count;
    gather_arrived_ = 0;
}

// Lets requests through together once the wanted number has arrived. Waiting gives up mutex_, so
// the others can get in, and a group that stays short goes on after a minute. Once the group is
// full, further matches pass at once until gather is called again.
void FakeServer::wait_if_gathered(const RecordedRequest& request) {
    std::unique_lock lock(mutex_);
    std::vector<std::string> captures;
    if (!gathered_ || gather_arrived_ >= gather_count_ || !matches(*gathered_, request, captures)) return;
    ++gather_arrived_;
    stopping_changed_.notify_all();
    stopping_changed_.wait_for(lock, std::chrono::minutes(1),
                               [this] { return stopping_ || gather_arrived_ >= gather_count_; });
}

void FakeServer::on_request(std::function<void(const RecordedRequest&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void FakeServer::route(const std::string& method, const std::string& path, Handler handler,
                       const std::string& host) {
    std::lock_guard lock(mutex_);
    routes_.push_back(Rule{method, host, split_path(path), path == "*", {}, std::move(handler)});
}

// Puts the rule ahead of the existing ones. The first matching route wins, so this overrides a
// handler that is already there.
void FakeServer::route_first(const std::string& method, const std::string& path, Handler handler,
                             const std::string& host) {
    std::lock_guard lock(mutex_);
    routes_.insert(routes_.begin(), Rule{method, host, split_path(path), path == "*", {}, std::move(handler)});
}

bool FakeServer::matches(const Rule& rule, const RecordedRequest& request,
                         std::vector<std::string>& captures) {
    if (rule.method != "*" && rule.method != request.method) return false;
    if (!rule.host.empty() && rule.host != request.host) return false;
    captures.clear();
    if (rule.any_path) return true;
    const auto segments = split_path(request.path);
    if (segments.size() != rule.segments.size()) return false;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (rule.segments[i] == "*") {
            captures.push_back(segments[i]);
        } else if (rule.segments[i] != segments[i]) {
            return false;
        }
    }
    return true;
}

Answer FakeServer::answer(RecordedRequest& request, std::size_t& index) {
    bool hold_after = false;
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> captures;
        const bool counted = !hold_counted_ || matches(*hold_counted_, request, captures);
        // The countdown falls only for counted requests and stops at 0, so one request is picked
        // and later ones go on as usual.
        if (hold_countdown_ > 0 && counted && --hold_countdown_ == 0) {
            hold_after = hold_apply_first_;
            if (!hold_after) {
                index = log_.size();
                log_.push_back(request);
                log_.back().held = true;
                Answer held = Answer::error(503, "held by the test");
                held.delay = Answer::never;
                return held;
            }
        }
    }
    Answer result = answer_now(request, index);
    // The answer is already made, along with any state its handler changed, while the client still
    // waits for the reply.
    if (hold_after) {
        std::lock_guard lock(mutex_);
        if (index < log_.size()) log_[index].held = true;
        result.delay = Answer::never;
    }
    return result;
}

Answer FakeServer::answer_now(RecordedRequest& request, std::size_t& index) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        index = log_.size();
        log_.push_back(request);
        std::vector<std::string> captures;
        // Holds come first, so a held request uses up no scripted answer and reaches no route
        // handler.
        for (auto& rule : holds_) {
            if (!(rule.once && rule.used) && matches(rule, request, captures)) {
                rule.used = true;
                log_.back().held = true;
                Answer held = Answer::error(503, "held by the test");
                held.delay = Answer::never;
                return held;
            }
        }
        for (auto& rule : scripted_) {
            if (!rule.queue.empty() && matches(rule, request, captures)) {
                // Each scripted answer serves once; a rule with an empty queue is skipped, so the
                // routes take over again.
                Answer answer = std::move(rule.queue.front());
                rule.queue.erase(rule.queue.begin());
                return answer;
            }
        }
        for (auto& rule : routes_) {
            if (matches(rule, request, captures)) {
                request.captures = captures;
                log_.back().captures = captures;
                handler = rule.handler;
                break;
            }
        }
    }
    // Runs without mutex_, so a handler may call the server's own methods and several can run side
    // by side; state they share needs its own lock.
    if (handler) return handler(request);
    return Answer::error(404, "The specified resource does not exist");
}

std::vector<RecordedRequest> FakeServer::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::size_t FakeServer::request_count() const {
    std::lock_guard lock(mutex_);
    return log_.size();
}

std::size_t FakeServer::connection_count() const {
    std::lock_guard lock(mutex_);
    std::set<std::pair<std::string, int>> clients;
    // Leaves out the host, so a client connection that served several hosts counts once.
    for (const auto& [address, port, host] : connections_) clients.emplace(address, port);
    return clients.size();
}

std::size_t FakeServer::connection_count(const std::string& host) const {
    std::lock_guard lock(mutex_);
    return std::count_if(connections_.begin(), connections_.end(),
                         [&](const auto& connection) { return std::get<2>(connection) == host; });
}

// Forgets only what was recorded; holds, scripted answers and routes stay in force.
void FakeServer::clear_log() {
    std::lock_guard lock(mutex_);
    log_.clear();
    connections_.clear();
}

}  // namespace talvoy::fakes
