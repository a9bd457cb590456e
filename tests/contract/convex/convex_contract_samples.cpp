// Runs a whole sign-in against the hosted-backend fake (start, code exchange, user loading,
// forced refresh, a refused refresh, sign-out) and writes every function call that crossed the
// wire, with the fake's answer, as samples for convex.test.mjs, which replays them through the
// official Convex HTTP client.
#include <fstream>
#include <iostream>

#include "fakes/convex_backend.h"
#include "oauth/sign_in.h"
#include "platform/memory_secret_store.h"

using namespace talvoy;

namespace {

// Satisfies the opener that sign-in asks for: it reports success and opens nothing, so main can go
// straight on to hand over the callback address itself.
class NoBrowser final : public plugins::Opener {
public:
    Result<void> open(const std::string&) override { return {}; }
};

// Returns ok unchanged so that steps can be chained with &&. After a failed step the short circuit
// skips the later calls, so stderr names the first failure and no other.
bool check(bool ok, const char* step) {
    if (!ok) std::cerr << "step failed: " << step << "\n";
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: convex_contract_samples <output file>\n";
        return 2;
    }
    fakes::TestAuthority authority;
    fakes::FakeConvexBackend backend(authority);
    platform::MemorySecretStore secrets;
    oauth::SessionStore sessions(secrets, base::SystemClock::instance());
    oauth::AuthClient client(oauth::BackendSettings{backend.network()});
    NoBrowser browser;
    std::mutex lock;
    // The lambda captures lock and client by reference, so both must outlive services. The mutex
    // stays held while use runs, and it is not recursive, so use must not come back in here.
    const oauth::SignInServices services{[&](const std::function<void(oauth::AuthClient&)>& use) {
                                             std::lock_guard held(lock);
                                             use(client);
                                         },
                                         sessions, &browser};
    const oauth::AuthConfig config{fakes::kConvexUrl};

    bool ok = check(oauth::start_sign_in(services, {"github", config}).ok(), "start");
    // The code comes from the backend that will redeem it, and is issued only if the start step
    // passed.
    ok = ok && check(oauth::handle_callback(services, {"talvoy://auth/callback?code=" + backend.issue_code(), config}).ok(),
                     "callback");
    ok = ok && check(oauth::access_token(services, config, true).ok(), "refresh");
    ok = ok && check(oauth::sign_out(services, config, {}).ok(), "sign-out");
    // Refused calls: a code nobody issued, a refresh the backend rejects.
    ok = ok && check(oauth::start_sign_in(services, {"apple", config}).ok(), "second start");
    // The check is inverted: this step passes when the callback fails.
    ok = ok && check(!oauth::handle_callback(services, {"talvoy://auth/callback?code=unknown", config}).ok(),
                     "refused code");
    ok = ok && check(oauth::start_sign_in(services, {"google", config}).ok(), "third start");
    ok = ok && check(oauth::handle_callback(services, {"talvoy://auth/callback?code=" + backend.issue_code(), config}).ok(),
                     "second callback");
    // Switched on after the second callback, because that exchange has to succeed and leave a
    // session whose refresh can then be refused.
    backend.set_refresh_mode(fakes::FakeConvexBackend::RefreshMode::reject);
    // The call is still expected to return ok here; the refusal shows up in the recorded traffic,
    // not in this result.
    ok = ok && check(oauth::access_token(services, config, true).ok(), "rejected refresh");
    if (!ok) return 1;

    json::Json samples = json::Json::array();
    for (const auto& request : backend.server().requests()) {
        if (request.method != "POST") continue;
        // An answer that does not parse as JSON is kept as a plain string, so its text still
        // reaches the sample.
        auto answer = json::parse(request.answered_body);
        samples.push_back({{"endpoint", request.path},
                           {"url", fakes::kConvexUrl},
                           {"authorization", request.header("Authorization")},
                           {"body", request.body},
                           {"status", request.answered_status},
                           {"answer", answer ? *answer : json::Json(request.answered_body)}});
    }
    std::ofstream(argv[1]) << json::pretty(samples) << "\n";
    return 0;
}
