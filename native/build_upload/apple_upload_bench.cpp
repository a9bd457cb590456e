// A 200 MB .ipa sent to App Store Connect's loopback fake end to end (build upload, file
// reservation, 40 parts of 5 MiB, commit, one processing poll), beside `curl` sending the same 40
// parts over one connection to the same server. The fake's own work is kept small and equal for
// both: parts are answered without being kept, the commit without joining them.
// Counter throughput_ours_over_curl: curl's time over ours (goal: at least 0.9).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/encoding.h"
#include "base/files.h"
#include "base/testing.h"
#include "build_files/test_support.h"
#include "build_upload/job.h"
#include "build_upload/prepare.h"
#include <openssl/ec.h>
#include <openssl/evp.h>

#include "fakes/test_authority.h"
#include "fakes/fake_app_store_connect.h"
#include "fakes/fake_build_uploads.h"
#include "jobs/native_jobs.h"
#include "jobs/schema.h"
#include "platform/memory_secret_store.h"
#include "vault/vault.h"

// Times whole uploads of one generated build against curl sending the same bytes, and reports both
// times and their ratio. Service answers the upload steps with canned JSON; Bench owns it together
// with the build file, the job database, the credential and the build cut into part files. Service
// works out the part list from its `size`, so Bench has to write the build and set that field
// before the first upload. Each iteration runs one upload through the real job code and then one
// curl process, against the same server.
extern char** environ;

namespace talvoy::build_upload {
namespace {

namespace fs = std::filesystem;
using json::Json;
using Clock = std::chrono::steady_clock;

// Used both for the operations the fake hands out and for cutting the files curl sends, so the two
// sides get the same split. The 200,000,000 payload bytes fill 38 parts (199,229,440 bytes) and
// leave 770,560 bytes, plus the archive's overhead, for a shorter last one.
constexpr std::uint64_t kPart = 5u << 20;
constexpr std::size_t kPayload = 200'000'000;
constexpr const char* kKeyId = "BENCH12345";
constexpr const char* kIssuer = "57246542-96fe-1a63-e053-0824d011072a";
const std::string kUploadHost = fakes::kAscUploadHost;

// App Store Connect's build upload steps reduced to their answers.
struct Service {
    // Must stay above `asc`, which is constructed from it: members are built in the order they are
    // declared.
    fakes::TestAuthority authority;
    fakes::FakeAppStoreConnect asc{authority, {kUploadHost}};
    // Shared by uploads and files, so no number is given out twice; atomic so that this holds even
    // if handlers run at the same time.
    std::atomic<int> next{1};
    // Read when a file is reserved, not when the routes are set up, which lets Bench fill it in
    // later. At 0 the reservation would list no parts.
    std::uint64_t size = 0;

    // Two handlers keep `this`, so a Service has to stay at its address while the server runs. The
    // atomic member already rules out copying and moving it.
    Service() {
        auto& server = asc.server();
        server.route_first("POST", "/v1/buildUploads", [this](const fakes::RecordedRequest&) {
            return fakes::Answer::json(201, {{"data", {{"type", "buildUploads"}, {"id", "bu-" + std::to_string(next++)}}}});
        });
        server.route_first("POST", "/v1/buildUploadFiles", [this](const fakes::RecordedRequest&) {
            const std::string id = "file-" + std::to_string(next++);
            Json operations = Json::array();
            // The last operation is cut to what is left: a 12 MiB file gets offsets 0, 5 and 10
            // MiB with lengths 5, 5 and 2 MiB.
            for (std::uint64_t offset = 0, index = 0; offset < size; offset += kPart, ++index)
                operations.push_back({{"method", "PUT"},
                                      {"url", "https://" + kUploadHost + "/parts/" + id + "/" + std::to_string(index)},
                                      {"offset", offset},
                                      {"length", std::min(kPart, size - offset)},
                                      {"requestHeaders", Json::array({{{"name", "Content-Type"},
                                                                       {"value", "application/octet-stream"}}})}});
            return fakes::Answer::json(
                201, {{"data", {{"type", "buildUploadFiles"}, {"id", id}, {"attributes", {{"uploadOperations", operations}}}}}});
        });
        server.route_first("PUT", "/parts/*/*", [](const fakes::RecordedRequest&) { return fakes::Answer::empty(200); });
        server.route_first("PATCH", "/v1/buildUploadFiles/*", [](const fakes::RecordedRequest& r) {
            return fakes::Answer::json(200, {{"data", {{"type", "buildUploadFiles"}, {"id", r.captures.at(0)}}}});
        });
        // Reports COMPLETE from the first request on, so processing time on the store's side does
        // not enter the measurement.
        server.route_first("GET", "/v1/buildUploads/*", [](const fakes::RecordedRequest& r) {
            return fakes::Answer::json(200, {{"data",
                                              {{"type", "buildUploads"},
                                               {"id", r.captures.at(0)},
                                               {"attributes", {{"state", {{"state", "COMPLETE"}}}}}}}});
        });
    }
};

struct Bench {
    Service service;
    base::testing::TempFolder folder{"talvoy-apple-upload-bench"};
    fs::path ipa = folder.path() / "Demo.ipa";
    fs::path db = folder.path() / "jobs.sqlite3";
    std::vector<fs::path> parts;
    platform::MemorySecretStore secrets;
    base::FakeClock clock;
    std::string credential;

    Bench() {
        clock.set_auto_advance(true);
        const std::string pem = fakes::private_key_pem(EVP_EC_gen("P-256"));
        // The fake trusts the same key, under the same id, that the credential below puts in the
        // vault; if the two differed, the job's requests would be signed with a key the fake was
        // not given.
        service.asc.trust_key(kKeyId, pem);
        credential = vault::new_reference(vault::kAscPrefix);
        (void)vault::set_secret(secrets, credential,
                                json::compact(Json{{"keyType", "team"}, {"keyId", kKeyId}, {"issuerId", kIssuer}, {"privateKeyPem", pem}}));
        (void)jobs::initialize(db);
        std::vector<std::pair<std::string, plist_t>> info = {{"CFBundleShortVersionString", plist_new_string("1.2")},
                                                             {"CFBundleVersion", plist_new_string("7")},
                                                             {"CFBundleIdentifier", plist_new_string("com.example.demo")}};
        // Random bytes do not compress, so the archive stays at about the payload's size however
        // the zip is written.
        build_files::testing::write_zip(ipa, {{"Payload/Demo.app/Info.plist", build_files::testing::info_plist(info, false)},
                                              {"Payload/Demo.app/Demo", base::random_bytes(kPayload)}});
        // Taken from the finished archive and not from kPayload, because the archive also holds
        // the plist and the zip's own records.
        service.size = fs::file_size(ipa);
        const std::string bytes = *base::read_file(ipa);
        // substr stops at the end of the string, so the last part file is short, just like the
        // last operation the fake lists. Each name uses the count before the push: part-0, part-1
        // and so on.
        for (std::uint64_t offset = 0; offset < bytes.size(); offset += kPart) {
            parts.push_back(folder.path() / ("part-" + std::to_string(parts.size())));
            (void)base::atomic_write(parts.back(), bytes.substr(offset, kPart));
        }
    }

    // One upload as the job runs it; answers its seconds.
    double talvoy() {
        StartBuildUploadInput in;
        in.credential_id = credential;
        in.store = "apple";
        in.app = "1234567890";
        in.path = ipa.string();
        // The clock covers preparing the upload and creating the job row as well as running the
        // job.
        const auto start = Clock::now();
        const auto prepared = prepare(in);
        const auto started = jobs::start_build_upload(db, to_json(prepared->upload), prepared->job_type);
        execute_job(asc::Environment{secrets, service.asc.network(), clock}, db, started->job.id);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // execute_job returns nothing, so the job row is the one place to learn the outcome. A
        // negative time tells the caller that the run failed.
        if (jobs::get(db, started->job.id)->status != "completed") return -1;
        return seconds;
    }

    // The same parts sent by one curl process, one after another over one connection.
    double curl() {
        const auto network = service.asc.network();
        // The URLs keep the upload host's name while --connect-to leads the connection to the
        // fake's local port, so the certificate is still checked against that name, with the
        // fake's authority given by --cacert.
        std::vector<std::string> args = {"curl", "-sS", "--fail", "-o", "/dev/null",
                                         "--connect-to", kUploadHost + ":443:127.0.0.1:" + std::to_string(network.connect_to.front().to_port),
                                         "--cacert", network.extra_ca_file, "-H", "Content-Type: application/octet-stream"};
        for (std::size_t i = 0; i < parts.size(); ++i)
            args.insert(args.end(), {"-T", parts[i].string(), "https://" + kUploadHost + "/parts/curl/" + std::to_string(i)});
        // These pointers lead into the strings of `args`, so `args` must be complete before this
        // and must not change until the process has been spawned. The null pointer ends the list.
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const auto start = Clock::now();
        pid_t child = 0;
        int status = 0;
        // The raw wait status is 0 just for a normal exit with code 0, so a curl ended by a signal
        // counts as failed too.
        if (posix_spawnp(&child, "curl", nullptr, nullptr, argv.data(), environ) != 0 || ::waitpid(child, &status, 0) < 0 ||
            status != 0)
            return -1;
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

void BM_AppleUploadBesideCurl(benchmark::State& state) {
    // Static, so the large file and its parts are written once, before the timed loop starts.
    static Bench bench;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double a = bench.talvoy();
        const double b = bench.curl();
        bench.service.asc.server().clear_log();  // the fake keeps no bodies between runs
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "the upload failed" : "curl failed");
            break;
        }
        ours += a;
        theirs += b;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["talvoy_s"] = ours / runs;
    state.counters["curl_s"] = theirs / runs;
    // Above 1 means the job was faster: 1.9 s for curl over 2.0 s for the job gives 0.95, which
    // meets the goal.
    state.counters["throughput_ours_over_curl"] = theirs / ours;
}
// An iteration's own time is both uploads added together, so the comparison has to be read from
// the counters.
BENCHMARK(BM_AppleUploadBesideCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace talvoy::build_upload
