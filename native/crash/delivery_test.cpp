/*
 * Drives crash reporting from a fault to the request it produces, both inside this process and in
 * a probe program that really crashes. The Delivery fixture gives each test its own outbox folder
 * and fake server, and one test authority serves the whole suite. Clients made by the tests and
 * the spawned probe use the same server and the same folder, so what a dying probe leaves on disk
 * goes out when the test calls send_pending, as it would at the next start. The tests then compare
 * the recorded request bodies with the files left in the outbox. Where several cases share one
 * server, its log is cleared before each.
 */
#include <elf.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/encoding.h"
#include "base/testing.h"
#include "crash/crash_reports.h"
#include "crash/signal_record.h"
#include "fakes/fake_server.h"

// POSIX leaves it to the program to declare this. It is the default environment of run_probe, so a
// probe inherits the test's variables unless a test passes its own.
extern char** environ;

namespace talvoy::crash {
namespace {

namespace fs = std::filesystem;

// Must stay the host inside kDsn: the fake server is set up for this name and the probe receives
// it as an argument, while clients take their host from the DSN.
constexpr const char* kHost = "o1.ingest.sentry.io";
constexpr const char* kDsn = "https://0a1b2c3d4e5f60718293a4b5c6d7e8f9@o1.ingest.sentry.io/42";

std::string probe() { return base::testing::beside_test("crash_probe").string(); }

// The three parts of one request body, in the order in which they are sent: envelope header, item
// header, event payload.
struct Envelope {
    json::Json header, item, event;
};

// Splits the body at its first two line ends, so it needs a body that has both. Everything after
// the second is parsed as the event, including the closing line end, which JSON treats as white
// space.
Envelope read_envelope(const std::string& body) {
    const auto first = body.find('\n');
    const auto second = body.find('\n', first + 1);
    Envelope parsed{json::Json::parse(body.substr(0, first)), json::Json::parse(body.substr(first + 1, second - first - 1)),
                    json::Json::parse(body.substr(second + 1))};
    // For a 10-byte header, a 20-byte item header and a 50-byte payload the body has 83 bytes and
    // the second line end is at 31, so 83 - 31 - 2 = 50.
    EXPECT_EQ(parsed.item["length"], body.size() - second - 2);  // the payload, without its line end
    return parsed;
}

// The GNU build id of an ELF file as its section table names it, read from the file rather than
// from a loaded image; empty when it has none.
std::string build_id_in_file(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, which fails the first bounds check
    // below and so gives an empty id.
    std::ifstream in(path, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Copies a T out of the file only if it lies wholly inside. The offset is compared first so
    // that the subtraction cannot wrap, and memcpy is used because a file offset need not be
    // aligned for T.
    const auto at = [&]<typename T>(std::uint64_t offset, T& out) {
        if (offset > file.size() || file.size() - offset < sizeof out) return false;
        std::memcpy(&out, file.data() + offset, sizeof out);
        return true;
    };
    // The ELF header gives the place of the section table, and entry e_shstrndx of that table
    // describes the section holding the names of all the others. The magic is compared before any
    // offset from the header is used.
    Elf64_Ehdr elf{};
    Elf64_Shdr names{};
    if (!at(0, elf) || std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 ||
        !at(elf.e_shoff + std::uint64_t{elf.e_shstrndx} * elf.e_shentsize, names))
        return {};
    for (std::uint64_t i = 0; i < elf.e_shnum; ++i) {
        Elf64_Shdr section{};
        Elf64_Nhdr note{};
        // Only a note section with the right name is read further. The name offset is clamped to
        // the file size, where the string's terminating zero makes it an empty name instead of a
        // read past the end.
        if (!at(elf.e_shoff + i * elf.e_shentsize, section) || section.sh_type != SHT_NOTE ||
            std::string_view(file.c_str() + std::min<std::uint64_t>(names.sh_offset + section.sh_name, file.size())) !=
                ".note.gnu.build-id" ||
            !at(section.sh_offset, note))
            continue;
        // A note is its 12-byte header, the owner name padded to a multiple of 4, then the
        // descriptor. For the owner "GNU" with its zero, n_namesz is 4, so the id starts 12 + 4 =
        // 16 bytes into the section.
        const std::uint64_t desc = section.sh_offset + sizeof note + ((note.n_namesz + 3) & ~3u);
        if (note.n_type == NT_GNU_BUILD_ID && desc + note.n_descsz <= file.size())
            return base::hex_lower(std::string_view(file).substr(desc, note.n_descsz));
    }
    return {};
}

// Fixture for everything that is delivered to the fake server. A client or thread that still uses
// the server or the outbox has to be finished before the test body returns, because both go away
// with the fixture.
class Delivery : public ::testing::Test {
protected:
    // GoogleTest runs this before it constructs the first Delivery object. The order matters: the
    // initializer of server_ dereferences authority_.
    static void SetUpTestSuite() { authority_ = new fakes::TestAuthority(); }
    static void TearDownTestSuite() { delete authority_; }

    void SetUp() override {
        // Six random bytes become twelve hex digits, which keeps tests that run at the same time
        // out of each other's folders.
        outbox_ = fs::temp_directory_path() / ("crash-outbox-" + base::hex_lower(base::random_bytes(6)));
        fs::create_directories(outbox_);
        // The answer for every POST that a test has not scripted otherwise: accepted.
        server_.route("POST", "*", [](const fakes::RecordedRequest&) {
            return fakes::Answer::json(200, {{"id", "0"}});
        });
    }
    void TearDown() override { fs::remove_all(outbox_); }

    // Each call builds a new client over the same folder, so what one client leaves for another is
    // what lies in the outbox. That is why client().send_pending() can play the next start of the
    // program.
    Client client() {
        http::Settings settings;
        settings.network = server_.network();
        settings.total_timeout = std::chrono::seconds(5);
        return Client(*parse_dsn(kDsn), {"talvoy-desktop@1.2.3", "development"}, Outbox(outbox_), settings);
    }

    // Lists what is waiting in the outbox; the lock file is left out because it is not a report.
    // Directory order is unspecified, so tests compare whole lists only when they expect a single
    // file.
    std::vector<fs::path> outbox_files() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(outbox_))
            if (entry.path().filename() != ".lock") files.push_back(entry.path());
        return files;
    }

    // Runs the probe program (a copy of it at `program`, with `environment`) and returns its wait status.
    int run_probe(const std::string& dsn, const std::string& how, const std::string& program = probe(),
                  char** environment = environ, const std::string& name = "") {
        const std::string port = std::to_string(server_.port());
        const std::string ca = authority_->ca_file().string();
        const std::string folder = outbox_.string();
        // argv[0] is `name` when one is given, otherwise the program's path, so a test can start
        // one file under another name. The pointers refer to strings that live until the spawn has
        // returned, and the list must end in a null pointer.
        std::vector<const char*> argv{name.empty() ? program.c_str() : name.c_str(), folder.c_str(), dsn.c_str(), kHost, port.c_str(), ca.c_str(), how.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);  // the expected crash messages
        pid_t pid = 0;
        // posix_spawn takes `program` as a path and does not search $PATH; a start by bare name is
        // imitated through argv[0] alone. It returns the error number instead of setting errno.
        const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), environment);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(error, 0);
        int status = 0;
        // Blocks until the probe has ended, so whatever it sent or stored is in place when this
        // returns. Callers take the raw status apart with WIFSIGNALED, WTERMSIG and WEXITSTATUS.
        waitpid(pid, &status, 0);
        return status;
    }

    static fakes::TestAuthority* authority_;
    // Built anew for each test, so its request log starts empty.
    fakes::FakeServer server_{*authority_, {kHost}};
    fs::path outbox_;
};

fakes::TestAuthority* Delivery::authority_ = nullptr;

TEST_F(Delivery, SendsAScrubbedEventAsAnEnvelope) {
    Client reporter = client();
    // No signal, frames or images are needed for an event. The home folder in the message is there
    // to be scrubbed.
    reporter.report(Fault{"std::runtime_error", "no file /Users/owner/Projects/app", "terminate", std::nullopt, {}, {}});

    // report() delivers before it returns, so the request can be read without waiting.
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.path, "/api/42/envelope/");
    EXPECT_EQ(request.header("Content-Type"), "application/x-sentry-envelope");
    EXPECT_EQ(request.header("X-Sentry-Auth"),
              "Sentry sentry_version=7, sentry_key=0a1b2c3d4e5f60718293a4b5c6d7e8f9, sentry_client=talvoy.native/1.0.0");
    const Envelope sent = read_envelope(request.body);
    EXPECT_EQ(sent.header["dsn"], kDsn);
    // The id stands in both the envelope header and the payload, and the two have to agree.
    EXPECT_EQ(sent.header["event_id"], sent.event["event_id"]);
    EXPECT_EQ(sent.item["type"], "event");
    EXPECT_EQ(sent.event["exception"]["values"][0]["value"], "no file ~/Projects/app");
    // fault_event puts the host name in and before_send takes it out again, so this shows that the
    // before-send step has run.
    EXPECT_FALSE(sent.event.contains("server_name"));
    EXPECT_TRUE(outbox_files().empty());
}

TEST_F(Delivery, ACommandBodysExceptionIsReportedInTheBackground) {
    http::Settings settings;
    settings.network = server_.network();
    auto reporter = std::make_shared<Client>(*parse_dsn(kDsn), EventSettings{"talvoy-desktop@1.2.3", "development"},
                                             Outbox(outbox_), settings);
    try {
        throw std::runtime_error("no row");
    } catch (const std::exception&) {
        // The call gets only the client and the command's name, so the exception has to come from
        // the one being handled: it must stay inside the catch block.
        Client::report_command_fault(reporter, "list_jobs");
    }
    // The report runs on a thread of its own that holds the client until it has stored or sent the
    // event; the fixture's server and outbox must outlive it.
    for (int i = 0; i < 3000 && reporter.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The count drops to 1 once the background thread has let go of its copy of the client. The
    // loop waits at most 3000 times 10 ms, 30 seconds; going on earlier could read the log before
    // the request is in it.
    ASSERT_EQ(reporter.use_count(), 1);
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    const json::Json exception = read_envelope(requests[0].body).event["exception"]["values"][0];
    EXPECT_EQ(exception["type"], "std::runtime_error");
    EXPECT_EQ(exception["value"], "command list_jobs: no row");
    EXPECT_EQ(exception["mechanism"]["type"], "command");
}

TEST_F(Delivery, KeepsReportsTheServiceCouldNotTakeAndDropsRefusedOnes) {
    Client reporter = client();
    // Too many requests, a failing or an unavailable service: kept for the next start, and the
    // same report is sent again then.
    server_.script("POST", "*", fakes::Answer::json(429, {}));
    reporter.report(Fault{"E", "first", "terminate", std::nullopt, {}, {}});
    // The paths are remembered, not just their number: after each failed retry the same file must
    // still be there under the same name.
    const auto kept = outbox_files();
    ASSERT_EQ(kept.size(), 1u) << 429;
    for (const int status : {500, 503}) {
        server_.script("POST", "*", fakes::Answer::json(status, {}));
        reporter.send_pending();
        EXPECT_EQ(outbox_files(), kept) << status;
    }

    // Unlike 429, 500 and 503, a 400 means that the same bytes would be refused again, so the
    // stored report is deleted.
    server_.script("POST", "*", fakes::Answer::json(400, {}));
    reporter.send_pending();
    EXPECT_TRUE(outbox_files().empty());  // refused for good: not sent again

    reporter.report(Fault{"E", "second", "terminate", std::nullopt, {}, {}});
    EXPECT_TRUE(outbox_files().empty());
    const auto requests = server_.requests();
    // The five are "first" answered with 429, 500, 503 and 400, then "second". Requests 1 to 3
    // must equal request 0 byte for byte, sent_at included, so a retry sends the stored envelope
    // and does not build a new one.
    ASSERT_EQ(requests.size(), 5u);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(requests[i].body, requests[0].body) << i;
}

TEST_F(Delivery, SendsSignalRecordsAndDropsBrokenFiles) {
    // A complete record, written by an older release than the one that client() reports for.
    std::ofstream(outbox_ / "1-a.signal") << signal_record_header({"talvoy-desktop@0.9.0", "production"})
                                          << "signal 6\n/home/alice/bin/talvoy(+0x10) [0x1]\n";
    std::ofstream(outbox_ / "2-b.signal") << "talvoy-signal-record 1\nrelease";  // cut off by the crash
    std::ofstream(outbox_ / "3-c.signal.partial") << "talvoy-signal-record 1\n";  // its writer died
    std::ofstream(outbox_ / "unrelated.txt") << "left alone";
    client().send_pending();

    const auto requests = server_.requests();
    // Four files lie in the outbox but only the complete record becomes a request.
    ASSERT_EQ(requests.size(), 1u);
    const Envelope sent = read_envelope(requests[0].body);
    // The release is the one in the record, that of the program that crashed, not that of the
    // client sending it. Signal 6 is SIGABRT on Linux.
    EXPECT_EQ(sent.event["release"], "talvoy-desktop@0.9.0");
    EXPECT_EQ(sent.event["exception"]["values"][0]["type"], "SIGABRT");
    EXPECT_EQ(sent.event["exception"]["values"][0]["stacktrace"]["frames"][0]["package"], "~/bin/talvoy");
    // The sent record, the cut-off one and the partial one are all gone; a file with a name the
    // outbox does not use is not touched.
    EXPECT_EQ(outbox_files(), std::vector<fs::path>{outbox_ / "unrelated.txt"});
}

TEST_F(Delivery, NothingStartsOrIsSentWithoutAValidDsn) {
    // A record waits in the outbox so that reporting, if it were on, would have something to send.
    std::ofstream(outbox_ / "1-a.signal") << signal_record_header({"r", "e"}) << "signal 6\n";
    // Empty, blank, and a DSN without the "@" that ends the public key: parse_dsn gives nothing
    // for each of them.
    for (const char* dsn : {"", "  ", "https://o1.ingest.sentry.io/42"}) {
        Options options;
        options.dsn = dsn;
        options.outbox = outbox_;
        options.network = server_.network();
        EXPECT_EQ(init("1.2.3", options), nullptr) << dsn;
        EXPECT_EQ(WEXITSTATUS(run_probe(dsn, "abort")), 3) << dsn;  // the probe found reporting off
    }
    EXPECT_EQ(server_.request_count(), 0u);
    // The record is still there: with reporting off the outbox is neither sent nor emptied.
    EXPECT_EQ(outbox_files().size(), 1u);
}

TEST(DefaultOptions, ATestRunPointsReportingElsewhereOrSwitchesItOff) {
    base::testing::ScopedEnv env;
    env.unset("TALVOY_TEST_CRASH_DSN");
    // Whatever the build supplies as its DSN; the test makes no assumption about the value and
    // only expects it back at the end.
    const std::string built = default_options().dsn;
    env.set("TALVOY_TEST_CRASH_DSN", kDsn);
    EXPECT_EQ(default_options().dsn, kDsn);
    env.set("TALVOY_TEST_CRASH_DSN", "");
    // A variable that is set but empty still replaces the built-in DSN, which switches reporting
    // off; only an unset variable falls back to it.
    EXPECT_EQ(default_options().dsn, "");
    env.unset("TALVOY_TEST_CRASH_DSN");
    EXPECT_EQ(default_options().dsn, built);
}

// A crashing process reports its fault exactly once, whether at once or at the next start.
TEST_F(Delivery, ACrashingProcessProducesExactlyOneEvent) {
    // `how` is passed to the probe as its last argument, `signal` is what must end the process,
    // and `type` is the exception type expected in the event.
    struct Case {
        std::string how;
        int signal;
        std::string type;
    };
    // An uncaught C++ exception ends in std::terminate and abort, so the throwing cases die of
    // SIGABRT too. Their event must still carry the exception's type, and no second event for the
    // abort may follow.
    const Case cases[] = {
        {"abort", SIGABRT, "SIGABRT"},
        {"segv", SIGSEGV, "SIGSEGV"},
        {"throw", SIGABRT, "std::runtime_error"},
        {"thread-throw", SIGABRT, "std::logic_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        server_.clear_log();
        const int status = run_probe(kDsn, c.how);
        // Under the address sanitizer a segmentation fault ends in its report and exit status.
        if (c.how != "segv" || WIFSIGNALED(status)) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), c.signal);
        }
        // The first call sends whatever the probe only managed to store. The second would expose a
        // report that was sent but not removed, as a second request in the log.
        client().send_pending();  // the next start
        client().send_pending();

        const auto requests = server_.requests();
        std::string bodies;
        // Joined only for the failure message, to show which events arrived when there is not
        // exactly one.
        for (const auto& r : requests) bodies += r.body + "\n----\n";
        ASSERT_EQ(requests.size(), 1u) << bodies;
        const json::Json exception = read_envelope(requests[0].body).event["exception"]["values"][0];
        EXPECT_EQ(exception["type"], c.type);
        if (c.how == "throw") {
            EXPECT_EQ(exception["value"], "failed in ~/work/main.cpp");
        }
        const json::Json event = read_envelope(requests[0].body).event;
        EXPECT_EQ(event["release"], "talvoy-desktop@1.2.3");
        // The probe's own binary is among the images, so its frames can be symbolicated.
        bool probe_listed = false;
        for (const auto& image : event["debug_meta"]["images"])
            probe_listed = probe_listed || image["code_file"].get<std::string>().ends_with("crash_probe");
        EXPECT_TRUE(probe_listed);
        EXPECT_TRUE(outbox_files().empty());
    }
}

// A program placed outside the home (under an XDG base folder, or in a folder of its own) keeps
// none of its folder names in the report.
TEST_F(Delivery, ThePlaceOfTheProgramAndTheXdgFoldersAreScrubbed) {
    // Beside the outbox, not in it, so the copied program does not count as an outbox file. Each
    // folder that must not leak has "owner" in its path, which lets one search of the body find
    // any of them.
    const fs::path root = outbox_.parent_path() / (outbox_.filename().string() + "-owner");
    const fs::path config = root / "settings of owner";
    // These four variables are the probe's whole environment; nothing is inherited from the test.
    std::vector<std::string> variables = {"HOME=" + (root / "home").string(), "XDG_CONFIG_HOME=" + config.string(),
                                          "XDG_STATE_HOME=" + (root / "state").string(),
                                          "XDG_RUNTIME_DIR=" + (root / "run").string()};
    std::vector<char*> environment;
    // The pointers lead into the strings of `variables`, which must not be changed or resized
    // while they are in use. The null pointer added below ends the list.
    for (auto& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    // The first program lies under XDG_CONFIG_HOME, the second under none of the folders named in
    // the environment.
    for (const fs::path& program : {config / "apps" / "crash_probe", root / "tools of owner" / "crash_probe"}) {
        SCOPED_TRACE(program);
        fs::create_directories(program.parent_path());
        fs::copy_file(probe(), program, fs::copy_options::overwrite_existing);
        server_.clear_log();
        ASSERT_TRUE(WIFSIGNALED(run_probe(kDsn, "throw", program.string(), environment.data())));
        client().send_pending();
        const auto requests = server_.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].body.find("owner"), std::string::npos) << requests[0].body;
        const json::Json event = read_envelope(requests[0].body).event;
        std::vector<std::string> images;
        for (const auto& image : event["debug_meta"]["images"])
            images.push_back(image["code_file"].get<std::string>());
        // In the first case the config folder itself becomes "~", so "apps" stays:
        // "~/apps/crash_probe". In the second the program's own folder is what gets replaced,
        // which leaves "~/crash_probe".
        EXPECT_NE(std::find(images.begin(), images.end(),
                            program == config / "apps" / "crash_probe" ? "~/apps/crash_probe" : "~/crash_probe"),
                  images.end())
            << ::testing::PrintToString(images);
    }
    fs::remove_all(root);
}

// Started through a symbolic link, the stack's symbols name the program by the link and its image
// by the real path: neither folder's name is left, whether the link was named whole or found on
// $PATH.
TEST_F(Delivery, AProgramStartedThroughALinkKeepsNoneOfItsFolders) {
    const fs::path root = outbox_.parent_path() / (outbox_.filename().string() + "-owner");
    // The real path carries "owner" and the link's folder "jdoe", so a failure tells which of the
    // two paths leaked.
    const fs::path real = root / "real place of owner" / "crash_probe";
    const fs::path link = root / "links" / "jdoe-bin" / "crash_probe";
    fs::create_directories(real.parent_path());
    fs::create_directories(link.parent_path());
    fs::copy_file(probe(), real);
    fs::create_symlink(real, link);
    std::vector<std::string> variables = {"HOME=" + (root / "home").string(), "PATH=" + link.parent_path().string()};
    std::vector<char*> environment;
    for (auto& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    // Both rounds execute the link; only argv[0] differs, once the full path and once the bare
    // name as a shell passes it after a $PATH search.
    for (const std::string& name : {link.string(), std::string("crash_probe")}) {
        SCOPED_TRACE(name);
        server_.clear_log();
        ASSERT_TRUE(WIFSIGNALED(run_probe(kDsn, "throw", link.string(), environment.data(), name)));
        client().send_pending();
        const auto requests = server_.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].body.find("owner"), std::string::npos) << requests[0].body;
        EXPECT_EQ(requests[0].body.find("jdoe"), std::string::npos) << requests[0].body;
        if (name == link.string()) {  // the program keeps its own name, without the folders
            EXPECT_NE(requests[0].body.find("\"~/crash_probe\""), std::string::npos) << requests[0].body;
        }
    }
    fs::remove_all(root);
}

// A fatal signal's report can be symbolicated however the program was started: through a link
// named whole, or found on $PATH the way the package's /usr/bin link is (a relative one), on the
// main thread or a worker. Every frame carries its address, and the frames in the program name
// it as its debug image does, which carries the build id of the program's file.
TEST_F(Delivery, ASignalsReportCarriesAddressesAndTheProgramsImage) {
    const fs::path root = outbox_.parent_path() / (outbox_.filename().string() + "-installed");
    const fs::path real = root / "usr" / "lib" / "talvoy" / "crash_probe";
    const fs::path packaged = root / "usr" / "bin" / "crash_probe";
    const fs::path link = root / "links" / "crash_probe";
    for (const fs::path& folder : {real.parent_path(), packaged.parent_path(), link.parent_path()})
        fs::create_directories(folder);
    fs::copy_file(probe(), real);
    // A relative target is resolved from the link's own folder: usr/bin/../lib/talvoy/crash_probe
    // is the real file. The second link holds an absolute path.
    fs::create_symlink(fs::path("..") / "lib" / "talvoy" / "crash_probe", packaged);
    fs::create_symlink(real, link);
    const std::string build_id = build_id_in_file(real);
    // 20 bytes in hex. An empty id must not get past this point, because further down it would
    // match any image that has no code_id.
    ASSERT_EQ(build_id.size(), 40u);
    // $PATH holds only the packaged link's folder, so the bare name "crash_probe" can be found
    // there and nowhere else.
    std::vector<std::string> variables = {"HOME=" + (root / "home").string(), "PATH=" + packaged.parent_path().string()};
    std::vector<char*> environment;
    for (auto& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);

    struct Case {
        std::string how;
        fs::path program;
        std::string name;  // argv[0]
    };
    // Both ways of starting are combined with both threads.
    const Case cases[] = {
        {"segv", link, link.string()},
        {"thread-segv", link, link.string()},
        {"segv", packaged, "crash_probe"},
        {"thread-segv", packaged, "crash_probe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how + " as " + c.name);
        server_.clear_log();
        const int status = run_probe(kDsn, c.how, c.program.string(), environment.data(), c.name);
        if (WIFSIGNALED(status)) {  // under the address sanitizer it ends in its report and exit status
            EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        }
        client().send_pending();
        const auto requests = server_.requests();
        ASSERT_EQ(requests.size(), 1u);
        const json::Json event = read_envelope(requests[0].body).event;
        const json::Json& exception = event["exception"]["values"][0];
        EXPECT_EQ(exception["type"], "SIGSEGV");

        const json::Json& frames = exception["stacktrace"]["frames"];
        // Guards the loop below, which would pass without checking anything on an empty stack.
        ASSERT_GT(frames.size(), 3u);
        for (const auto& frame : frames) ASSERT_TRUE(frame.contains("instruction_addr")) << frames.dump();

        // Points into `event`, which outlives it within this round. The loop has to bind images by
        // reference, or the pointer would lead to a copy that is gone.
        const json::Json* program = nullptr;
        for (const auto& image : event["debug_meta"]["images"])
            if (image.value("code_id", "") == build_id) program = &image;
        ASSERT_NE(program, nullptr) << event["debug_meta"].dump();
        EXPECT_EQ((*program)["debug_id"], debug_id(build_id));
        // With base 16, stoull accepts the "0x" prefix.
        const auto number = [](const json::Json& hex) { return std::stoull(hex.get<std::string>(), nullptr, 16); };
        const std::uintptr_t base = number((*program)["image_addr"]);
        const std::uintptr_t size = (*program)["image_size"];
        int in_program = 0;
        for (const auto& frame : frames) {
            const std::uintptr_t address = number(frame["instruction_addr"]);
            // The lower bound is tested first because the unsigned subtraction would wrap below
            // it. With base 0x1000 and size 0x200, 0x11ff is inside and 0x1200 is not.
            if (address < base || address - base >= size) continue;
            EXPECT_EQ(frame["package"], (*program)["code_file"]) << frame.dump();
            ++in_program;
        }
        EXPECT_GE(in_program, 1) << frames.dump();
        // The stack starts where the signal arrived, not in the handler: at the worker's store in
        // the program, in the C library's raise.
        const std::uintptr_t innermost = number(frames.back()["instruction_addr"]);
        // Events list the outermost frame first, so back() is the innermost. It must lie in the
        // program for "thread-segv" and outside it for "segv", where the signal is raised from the
        // C library.
        EXPECT_EQ(innermost >= base && innermost - base < size, c.how == "thread-segv") << frames.dump();
        EXPECT_TRUE(outbox_files().empty());
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace talvoy::crash
