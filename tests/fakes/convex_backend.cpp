/*
 * Plays a hosted deployment from state kept in memory. The constructor binds the routes; the three
 * function routes end in handle, which records the call, checks the body format and picks an
 * answer by kind and path, leaving sign-in to sign_in. Tokens and codes given out are remembered,
 * and later calls are judged by whether their token or code is among them, so a sign-in has to run
 * before a bearer is accepted. The handlers share one mutex with the setters and getters, so a
 * test can change the behaviour while the server is answering.
 */
#include "fakes/convex_backend.h"

#include "base/encoding.h"

namespace talvoy::fakes {
namespace {

Answer success(const json::Json& value) {
    return Answer::json(200, {{"status", "success"}, {"value", value}, {"logLines", json::Json::array()}});
}

// Convex answers a function that threw with status 560 and the error in the body.
Answer function_error(const std::string& message) {
    return Answer::json(560, {{"status", "error"}, {"errorMessage", message}, {"logLines", json::Json::array()}});
}

std::string site_issuer(const std::string& host) {
    const auto dot = host.find('.');
    return "https://" + host.substr(0, dot) + ".convex.site";
}

}  // namespace

FakeConvexBackend::FakeConvexBackend(const TestAuthority& authority, std::vector<std::string> hosts)
    : server_(authority, std::move(hosts)) {
    profile_ = {{"_id", "user_1"}, {"email", "ada@example.com"}, {"name", "Ada"}, {"image", "https://img.example/ada.png"}};
    server_.route("GET", "version", [this](const RecordedRequest&) {
        std::chrono::milliseconds delay;
        {
            // The delay is copied under the lock, and the answer is then built from the copy
            // without holding it.
            std::lock_guard lock(mutex_);
            ++probes_;
            delay = delay_;
        }
        Answer answer{200, {}, "1.0.0", "text/plain"};
        answer.delay = delay;
        return answer;
    });
    // The lambda copies the pointer kind, which points to a string literal and so stays valid
    // after the loop has ended.
    for (const char* kind : {"query", "mutation", "action"})
        server_.route("POST", std::string("api/") + kind,
                      [this, kind](const RecordedRequest& request) { return handle(kind, request); });
}

// The counter in "n" makes two tokens with the same expiry and issuer differ. The third segment is
// a constant, not a computed signature. A token made by calling this directly is not added to
// access_tokens_, so valid_bearer refuses it; issue_tokens does the registering.
std::string FakeConvexBackend::make_token(std::optional<std::uint64_t> exp, const std::string& issuer) {
    json::Json payload = {{"iss", issuer}, {"sub", "user_1"}, {"n", ++counter_}};
    if (exp) payload["exp"] = *exp;
    return base::base64url_encode(R"({"alg":"none","typ":"JWT"})") + "." +
           base::base64url_encode(json::compact(payload)) + ".c2ln";
}

// Runs with mutex_ already held by handle, by way of sign_in, and must not lock it again, since
// std::mutex is not recursive. The counter steps twice: from 0, the access token carries n = 1 and
// the refresh token is "refresh-2". Without a set issuer the token names the site of kConvexHost,
// whichever host the call came in on.
json::Json FakeConvexBackend::issue_tokens() {
    const std::string token = make_token(exp_, issuer_.value_or(site_issuer(kConvexHost)));
    const std::string refresh = "refresh-" + std::to_string(++counter_);
    access_tokens_.insert(token);
    refresh_tokens_.insert(refresh);
    return {{"tokens", {{"token", token}, {"refreshToken", refresh}}}};
}

// Membership is the whole test. The "exp" and "iss" claims are not looked at, so a token with a
// past expiry is accepted until sign-out removes it.
bool FakeConvexBackend::valid_bearer(const Call& call) const { return access_tokens_.count(call.bearer) > 0; }

Answer FakeConvexBackend::handle(const std::string& kind, const RecordedRequest& request) {
    const json::Json body = request.json();
    Call call{kind, body.value("path", ""), body.value("args", json::Json::object()), "", request.host};
    const std::string authorization = request.header("Authorization");
    // rfind from position 0 is a prefix test, and 7 is the length of "Bearer ". With another
    // scheme or no header the bearer stays empty, which marks the call as anonymous.
    if (authorization.rfind("Bearer ", 0) == 0) call.bearer = authorization.substr(7);

    std::lock_guard lock(mutex_);
    // Recorded before the format check, so calls() also shows requests that are then refused.
    calls_.push_back(call);
    // The lambda lets each branch return its own answer while the delay is added once, after it,
    // to errors and successes alike.
    Answer answer = [&]() -> Answer {
        if (body.value("format", "") != "json") return Answer::json(400, {{"code", "BadJsonFormat"}});
        const std::string function = kind + " " + call.path;
        if (function == "action auth:signIn") return sign_in(call.args);
        // Signing out with an unknown or missing token still succeeds, but only a token that was
        // live is added to signed_out_. A second sign-out with the same token therefore leaves no
        // second entry.
        if (function == "action auth:signOut") {
            if (valid_bearer(call)) {
                access_tokens_.erase(call.bearer);
                signed_out_.push_back(call.bearer);
            }
            return success(nullptr);
        }
        if (function == "query users:me") {
            if (!valid_bearer(call)) return function_error("Not signed in");
            return success(profile_);
        }
        if (function == "mutation users:ensurePersonalWorkspace") {
            if (!valid_bearer(call) || workspace_fails_) return function_error("Workspace could not be created");
            return success("workspace_1");
        }
        return function_error("Could not find public function for '" + call.path + "'");
    }();
    answer.delay = delay_;
    return answer;
}

Answer FakeConvexBackend::sign_in(const json::Json& args) {
    // The order of the branches decides what a request means: "provider" starts a sign-in even if
    // other arguments are present, then "refreshToken" is tried, then a code inside "params".
    if (args.contains("provider")) {
        // The verifier and the state in the redirect share one number, for example "verifier-3"
        // and state=3. A new start replaces last_verifier_, but codes issued earlier keep the
        // verifier they were bound to.
        last_verifier_ = "verifier-" + std::to_string(++counter_);
        const std::string redirect_to = args["params"].value("redirectTo", "");
        return success({{"redirect", "https://accounts.example.com/authorize?client_id=talvoy&redirect_uri=" +
                                         redirect_to + "&state=" + std::to_string(counter_)},
                        {"verifier", last_verifier_}});
    }
    if (args.contains("refreshToken")) {
        const std::string refresh = args.value("refreshToken", "");
        // A refusal leaves the refresh token in the set, so it works again once the mode is back
        // to accept. The null_tokens answer below also returns before the token is used up.
        if (refresh_mode_ == RefreshMode::reject || !refresh_tokens_.count(refresh))
            return function_error("Invalid refresh token");
        if (refresh_mode_ == RefreshMode::null_tokens) return success({{"tokens", nullptr}});
        // A refresh token works once: it is erased before its replacement is issued, so sending it
        // again gets the error above.
        refresh_tokens_.erase(refresh);
        return success(issue_tokens());
    }
    if (args.contains("params") && args["params"].contains("code")) {
        const std::string code = args["params"].value("code", "");
        const auto bound = codes_.find(code);
        // A wrong verifier does not use up the code; a later try with the right one still
        // succeeds. Only a successful exchange erases it.
        if (bound == codes_.end() || bound->second != args.value("verifier", ""))
            return function_error("Invalid verification code");
        codes_.erase(bound);
        return success(issue_tokens());
    }
    return function_error("Invalid sign-in arguments");
}

std::string FakeConvexBackend::issue_code() {
    std::lock_guard lock(mutex_);
    const std::string code = "code-" + std::to_string(++counter_);
    codes_[code] = last_verifier_;
    return code;
}

void FakeConvexBackend::set_token_expiry(std::optional<std::uint64_t> exp) {
    std::lock_guard lock(mutex_);
    exp_ = exp;
}
void FakeConvexBackend::set_issuer(std::optional<std::string> issuer) {
    std::lock_guard lock(mutex_);
    issuer_ = std::move(issuer);
}
void FakeConvexBackend::set_refresh_mode(RefreshMode mode) {
    std::lock_guard lock(mutex_);
    refresh_mode_ = mode;
}
void FakeConvexBackend::set_profile(json::Json profile) {
    std::lock_guard lock(mutex_);
    profile_ = std::move(profile);
}
void FakeConvexBackend::set_workspace_fails(bool on) {
    std::lock_guard lock(mutex_);
    workspace_fails_ = on;
}
void FakeConvexBackend::set_delay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

std::vector<FakeConvexBackend::Call> FakeConvexBackend::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}
std::vector<FakeConvexBackend::Call> FakeConvexBackend::calls_of(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<Call> out;
    // Matches the path alone, so a query and a mutation of the same name are both returned, in
    // order of arrival.
    for (const auto& call : calls_)
        if (call.path == path) out.push_back(call);
    return out;
}
std::size_t FakeConvexBackend::version_probes() const {
    std::lock_guard lock(mutex_);
    return probes_;
}
std::vector<std::string> FakeConvexBackend::signed_out() const {
    std::lock_guard lock(mutex_);
    return signed_out_;
}

}  // namespace talvoy::fakes
