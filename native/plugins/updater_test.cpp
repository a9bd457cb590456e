/*
 * Runs the updater against a fake HTTPS host on this machine and compares the program folder, the
 * download events and the error texts with what is expected. Each fixture test starts with a fresh
 * temporary folder holding an old two-file program, a newly made package and its own signing key,
 * while one certificate authority serves the whole suite. A test sets what the host answers, calls
 * check for an offer and passes the offer's id to the download and install calls. Later tests go
 * through the page's command layer, and the last one reads settings without any server.
 */
#include "plugins/updater.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>

#include "base/files.h"
#include "fakes/fake_server.h"
#include "plugins/test_support.h"
#include "plugins/update_manifest.h"
#include "plugins/updater_commands.h"

namespace talvoy::plugins {
namespace {

using namespace std::chrono_literals;
using testing::make_zip;
using testing::TestKey;

constexpr const char* kHost = "download.talvoy.app";
const std::string kPackagePath = "/talvoy-0.5.0.zip";

// Serves the package like a static file host. The fake's HTTP library answers "Range" requests
// by itself; a chunked answer stands for a host that always sends the whole file.
fakes::Answer serve_file(const std::string& bytes, const fakes::RecordedRequest& request, bool ranges) {
    fakes::Answer answer;
    // The body is the whole package for both kinds of host; only the status and the framing tell
    // them apart.
    if (ranges && !request.header("Range").empty()) answer.status = 206;
    answer.content_type = "application/zip";
    answer.body = bytes;
    if (!ranges) answer.framing = fakes::Answer::Framing::chunked;
    return answer;
}

class UpdaterTest : public ::testing::Test {
protected:
    // Has to exist before the first fixture is constructed, because the `server_` member
    // dereferences this pointer in its initializer.
    static void SetUpTestSuite() { authority_ = new fakes::TestAuthority(); }
    static void TearDownTestSuite() { delete authority_; }

    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a writable string and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "talvoy-updater-XXXXXX").string();
        // The installed program lives one level down, so whatever lands beside it is this test's own.
        root_ = ::mkdtemp(pattern.data());
        folder_ = root_ / "install";
        std::filesystem::create_directory(folder_);
        // The "old" and "new" texts are what the tests look for afterwards to tell which version
        // is in the folder.
        write("talvoy", "old talvoy");
        write("clipwright", "old clipwright");
        // A package of some size, so it arrives in several pieces.
        std::string big(300'000, '\0');
        // Random bytes hardly compress, so the archive stays near 300,000 bytes however it is
        // packed.
        randombytes_buf(big.data(), big.size());
        package_ = make_zip({{"talvoy", "new talvoy " + big}, {"clipwright", "new clipwright"}});
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // The stream is a temporary, so the file is flushed and closed at the end of the statement and
    // can be read right after. An existing file is replaced.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    // A file that cannot be read gives a text no test writes, so a comparison fails with a
    // readable value.
    std::string read(const std::string& name) { return base::read_file(folder_ / name).value_or("<missing>"); }

    // The package is listed under the platform the test runs on, so check finds it on any build
    // machine. The signature argument is the plain signature file; the base64 layer of the
    // manifest is added here.
    json::Json manifest(const std::string& signature_file, std::string version = "0.5.0",
                        std::string url = std::string("https://") + kHost + kPackagePath) {
        return {{"version", version},
                {"notes", "Faster uploads"},
                {"pub_date", "2026-12-01T10:00:00Z"},
                {"platforms", {{current_platform(), {{"signature", base::base64_encode(signature_file)}, {"url", url}}}}}};
    }

    // What the fake download host publishes; a later call replaces it.
    void publish(const json::Json& latest, const std::string& package, bool ranges = true) {
        // The route handlers read these fields under the same lock, so a request sees either the
        // old set or the new one and no mixture.
        std::lock_guard lock(published_->mutex);
        published_->latest = latest;
        published_->package = package;
        published_->ranges = ranges;
        // The routes are registered once; later calls only change the data that the handlers look
        // up at each request.
        if (routed_) return;
        routed_ = true;
        // The handler holds its own shared pointer, so the published data lives as long as the
        // route does.
        server_.route("GET", "/latest.json", [p = published_](const fakes::RecordedRequest&) {
            std::lock_guard lock(p->mutex);
            return fakes::Answer::json(200, p->latest);
        });
        server_.route("GET", kPackagePath, [p = published_](const fakes::RecordedRequest& request) {
            std::lock_guard lock(p->mutex);
            return serve_file(p->package, request, p->ranges);
        });
    }
    // What the routes serve, shared by the fixture and the handlers; `mutex` guards the other
    // fields.
    struct Published {
        std::mutex mutex;
        json::Json latest;
        std::string package;
        bool ranges = true;
    };
    std::shared_ptr<Published> published_ = std::make_shared<Published>();
    bool routed_ = false;

    // A signature as our packaging makes it: the release it belongs to in the trusted comment.
    std::string release(std::string_view package, const std::string& version = "0.5.0",
                        const std::string& platform = current_platform(), bool prehashed = true) const {
        // For the defaults the signed comment starts with "version:0.5.0" and ends with
        // "file:talvoy-0.5.0.zip". Tests pass another version or platform to get a valid signature
        // that belongs to a different release than the manifest offers.
        return key_.sign(package, prehashed,
                         "version:" + version + " platform:" + platform + " file:talvoy-" + version + ".zip");
    }

    // Updater holds a mutex and so can be neither copied nor moved; returning it works because the
    // object is built directly in the caller's variable.
    Updater updater(const TestKey& key) { return Updater(settings(key)); }
    UpdaterSettings settings(const TestKey& key) {
        UpdaterSettings settings;
        settings.endpoints = {std::string("https://") + kHost + "/latest.json"};
        settings.pubkey = key.public_base64();
        // Lower than the 0.5.0 that `manifest` names by default, so a published manifest is an
        // update unless a test says otherwise.
        settings.current_version = "0.4.0";
        settings.install_folder = folder_;
        settings.network = server_.network();
        // A package of a little over 300,000 bytes then takes five requests: four full pieces make
        // 262,144 bytes and the fifth brings the rest.
        settings.piece_size = 64 * 1024;
        return settings;
    }

    // The outcome of one check and install, with the events in the JSON form the page receives.
    struct Run {
        Result<void> result;
        std::vector<json::Json> events;
    };
    // Folds a failed check and a missing offer into a failed result without events, so the caller
    // has a single result to look at.
    Run check_and_install(Updater& u) {
        auto offer = u.check(5s);
        if (!offer.ok()) return {offer.failure(), {}};
        if (!*offer) return {fail("no offer"), {}};
        // Made before the call because the callback appends to its events while the download is
        // still running.
        Run run{Result<void>(), {}};
        run.result = u.download_and_install((*offer)->rid, [&](const DownloadEvent& e) { run.events.push_back(e.to_json()); });
        return run;
    }

    static fakes::TestAuthority* authority_;
    fakes::FakeServer server_{*authority_, {kHost}};
    std::filesystem::path root_;    // the test's own temporary folder
    std::filesystem::path folder_;  // the installed program's folder, inside it
    std::string package_;
    TestKey key_ = TestKey::make();
};

fakes::TestAuthority* UpdaterTest::authority_ = nullptr;

TEST_F(UpdaterTest, OffersANewerVersionAndInstallsItInPieces) {
    publish(manifest(release(package_)), package_);
    Updater u = updater(key_);
    auto offer = u.check(5s);
    ASSERT_TRUE(offer.ok()) << offer.error();
    ASSERT_TRUE(offer->has_value());
    const json::Json offered = (*offer)->to_json();
    EXPECT_EQ(offered["currentVersion"], "0.4.0");
    EXPECT_EQ(offered["version"], "0.5.0");
    EXPECT_EQ(offered["date"], "2026-12-01T10:00:00Z");
    EXPECT_EQ(offered["body"], "Faster uploads");
    // The manifest is passed on whole, including the parts the offer does not repeat in fields of
    // its own.
    EXPECT_EQ(offered["rawJson"]["platforms"][current_platform()]["url"],
              std::string("https://") + kHost + kPackagePath);

    std::vector<DownloadEvent> events;
    const auto done = u.download_and_install((*offer)->rid, [&](const DownloadEvent& e) { events.push_back(e); });
    ASSERT_TRUE(done.ok()) << done.error();
    EXPECT_TRUE(read("talvoy").starts_with("new talvoy "));
    EXPECT_EQ(read("clipwright"), "new clipwright");

    // Four is the least that shows splitting: Started, two pieces and Finished.
    ASSERT_GE(events.size(), 4u);  // Started, several Progress, Finished
    EXPECT_EQ(events.front().kind, DownloadEvent::Kind::Started);
    EXPECT_EQ(events.front().content_length, package_.size());
    EXPECT_EQ(events.back().kind, DownloadEvent::Kind::Finished);
    std::uint64_t received = 0;
    // Skips the first and last event, leaving those that must be Progress. Writing `i + 1 < size`
    // avoids the unsigned wrap that `size - 1` would have on an empty list.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, DownloadEvent::Kind::Progress);
        EXPECT_LE(events[i].chunk_length, 64u * 1024);
        received += events[i].chunk_length;
    }
    // The pieces add up to the package exactly, so no range was reported twice or left out.
    EXPECT_EQ(received, package_.size());
    EXPECT_EQ(events.front().to_json(), json::Json::parse(R"({"event":"Started","data":{"contentLength":)" +
                                                          std::to_string(package_.size()) + "}}"));
    // The first piece is a full one of 65,536 bytes, as the package is longer than that.
    EXPECT_EQ(events[1].to_json()["data"]["chunkLength"], 64 * 1024);
    EXPECT_EQ(events.back().to_json(), json::Json::parse(R"({"event":"Finished"})"));
}

TEST_F(UpdaterTest, WorksWithServersThatSendTheWholeFile) {
    // Also the one install here with a signature made with `prehashed` false, so that form is
    // verified as well.
    publish(manifest(release(package_, "0.5.0", current_platform(), false)), package_, /*ranges=*/false);
    Updater u = updater(key_);
    const auto run = check_and_install(u);
    ASSERT_TRUE(run.result.ok()) << run.result.error();
    EXPECT_TRUE(read("talvoy").starts_with("new talvoy "));
    // Started, one Progress and Finished: without ranges the piece size does not split the
    // reports, and the single chunk is the whole package.
    ASSERT_EQ(run.events.size(), 3u);
    EXPECT_EQ(run.events[1]["data"]["chunkLength"], package_.size());
}

// Every name in `folder` (hidden ones too) with its size and change time, and the folder's own.
std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> names;
    // The change time moves on writes, renames and permission changes and cannot be set back like
    // the modification time, so a rewrite with the same size can still be noticed.
    const auto changed = [](const std::filesystem::path& path) {
        struct stat st {};
        ::lstat(path.c_str(), &st);
        // Seconds and nanoseconds become one number; a present-day time is about 1.8e18, well
        // below the 64-bit limit of 9.2e18.
        return static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    };
    // The folder's own change time moves when an entry is added or removed, which gives away a
    // file that was created and deleted between two snapshots. The iterator below skips ".", so
    // the key stays free.
    names["."] = {0, changed(folder)};
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names[entry.path().filename().string()] = {entry.is_regular_file() ? entry.file_size() : 0,
                                                   changed(entry.path())};
    return names;
}

std::size_t package_requests(const fakes::FakeServer& server) {
    std::size_t count = 0;
    // The comparison adds 1 for a package request and 0 for others such as the manifest, so a
    // check alone leaves the count at zero.
    for (const auto& request : server.requests()) count += request.path == kPackagePath;
    return count;
}

// Installed from the Debian package, the program learns of the newer version but leaves its
// folder to the package manager: no download, nothing written there.
TEST_F(UpdaterTest, APackageInstallIsToldOfUpdatesAndTouchesNothing) {
    // The marker must be there before the settings are made, because they record who installed the
    // program at that moment.
    write(kPackageMarker, "talvoy\n");
    publish(manifest(release(package_)), package_);
    // Uses the real settings reader, since the fixture's `settings` leaves `installed_by` at its
    // default, the updater.
    auto settings = updater_settings({{"endpoints", {std::string("https://") + kHost + "/latest.json"}},
                                      {"pubkey", key_.public_base64()}},
                                     "0.4.0", folder_);
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_EQ(settings->installed_by, InstalledBy::package);
    // The configuration has no network part, so the route to the fake host is added by hand.
    settings->network = server_.network();
    Updater u(*settings);
    const auto before = snapshot(folder_);

    const auto offer = u.check(5s);
    ASSERT_TRUE(offer.ok() && offer->has_value()) << (offer.ok() ? "no offer" : offer.error());
    EXPECT_EQ((*offer)->to_json()["version"], "0.5.0");
    EXPECT_EQ((*offer)->to_json()["installedBy"], "package");
    std::vector<DownloadEvent> events;
    const auto done = u.download_and_install((*offer)->rid, [&](const DownloadEvent& e) { events.push_back(e); });
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error(), kUpdateByPackage);
    // Nothing was downloaded, yet the answer is the package manager text and not "has not been
    // downloaded yet": who owns the folder is settled first.
    EXPECT_EQ(u.install((*offer)->rid).error(), kUpdateByPackage);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(package_requests(server_), 0u);
    // Equal sizes and change times, the folder's own included, show that not even a trial file was
    // left or removed there.
    EXPECT_EQ(snapshot(folder_), before);

    // The same folder without the marker, as an unpacked build or the update package's layout, updates.
    std::filesystem::remove(folder_ / kPackageMarker);
    EXPECT_EQ(installed_by(folder_), InstalledBy::updater);
    Updater own = updater(key_);
    const auto offered = own.check(5s);
    ASSERT_TRUE(offered.ok() && offered->has_value());
    EXPECT_EQ((*offered)->to_json()["installedBy"], "updater");
    const auto installed = own.download_and_install((*offered)->rid, [](const DownloadEvent&) {});
    ASSERT_TRUE(installed.ok()) << installed.error();
    EXPECT_TRUE(read("talvoy").starts_with("new talvoy "));
}

// A folder the user may not write to is reported before the package is fetched. Root writes
// anywhere, so the updater runs in a child process as an ordinary user.
// Runs `work` on this thread as an ordinary user when the test runs as root (for whom every folder
// is writable). The raw system calls change this thread's ids only, and the saved id lets it come back.
std::string as_ordinary_user(const std::function<std::string()>& work) {
    if (::geteuid() != 0) return work();
    // The group goes first, because a thread that has given up user id 0 may no longer change it.
    // The third argument keeps 0 as the saved id, which is what permits the way back.
    if (::syscall(SYS_setresgid, 65534, 65534, 0) != 0 || ::syscall(SYS_setresuid, 65534, 65534, 0) != 0)
        return "could not become an ordinary user";
    std::string said = work();
    // The reverse order: user id 0 has to be regained before the group can be set. The process
    // stops if that fails, since later tests would otherwise run with the wrong ids.
    if (::syscall(SYS_setresuid, 0, 0, 0) != 0 || ::syscall(SYS_setresgid, 0, 0, 0) != 0) std::abort();
    return said;
}

TEST_F(UpdaterTest, AFolderThatCannotBeWrittenIsReportedBeforeDownloading) {
    publish(manifest(release(package_)), package_);
    // mkdtemp makes the folder for its owner alone (0700); the ordinary user must be able to pass
    // through it to reach the install folder.
    std::filesystem::permissions(root_, std::filesystem::perms(0755));
    // 0555 lets everyone list and enter the folder but not create anything in it.
    std::filesystem::permissions(folder_, std::filesystem::perms(0555));
    // Taken after the permission change, which itself moves the folder's change time and would
    // spoil the comparison.
    const auto before = snapshot(folder_);
    Updater u = updater(key_);
    const auto offer = u.check(5s);
    ASSERT_TRUE(offer.ok() && *offer);
    const std::string said = as_ordinary_user(
        [&] { return u.download_and_install((*offer)->rid, [](const DownloadEvent&) {}).error(); });
    const auto after = snapshot(folder_);
    // Only after the second snapshot, for the same reason, and needed so that an ordinary user's
    // TearDown can delete the files inside.
    std::filesystem::permissions(folder_, std::filesystem::perms(0755));
    EXPECT_EQ(said, "Could not install the update: the folder " + folder_.string() +
                        " cannot be written (Permission denied).");
    EXPECT_EQ(package_requests(server_), 0u);
    EXPECT_EQ(after, before);
}

// The files this process holds open in `folder` (an unnamed file shows as "<folder>/#<n> (deleted)"),
// with their sizes.
std::vector<std::uint64_t> open_files_in(const std::filesystem::path& folder) {
    std::vector<std::uint64_t> sizes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error code form is used because a descriptor can be closed between listing and
        // reading it; such an entry is skipped and not thrown about.
        const auto target = std::filesystem::read_symlink(entry.path(), error).string();
        // The slash keeps a sibling such as "downloads2" from matching "downloads". The size is
        // asked through the /proc entry, as an unnamed file has no path of its own.
        if (!error && target.starts_with(folder.string() + "/")) sizes.push_back(std::filesystem::file_size(entry.path()));
    }
    return sizes;
}

TEST_F(UpdaterTest, ThePackageGoesToAFileAsItArrivesAndTheCapHolds) {
    const auto downloads = folder_ / "downloads";
    std::filesystem::create_directory(downloads);
    for (const bool ranges : {true, false}) {
        SCOPED_TRACE(ranges ? "in pieces" : "whole");
        publish(manifest(release(package_)), package_, ranges);
        // One byte under the package size and exactly that size: for 300,500 bytes a cap of
        // 300,499 refuses and 300,500 accepts, so the limit is inclusive.
        for (const std::uint64_t cap : {package_.size() - 1, std::uint64_t{package_.size()}}) {
            // An earlier round may have installed the new program, so the old one is put back
            // before each run.
            write("talvoy", "old talvoy");
            auto settings = this->settings(key_);
            settings.download_folder = downloads;
            settings.max_package = cap;
            Updater u(settings);
            std::uint64_t received = 0;
            std::vector<std::vector<std::uint64_t>> seen;  // the open download files at each piece
            const auto offer = u.check(5s);
            ASSERT_TRUE(offer.ok() && *offer);
            const auto done = u.download_and_install((*offer)->rid, [&](const DownloadEvent& e) {
                // Needs no test of the kind, as `chunk_length` is 0 in Started and Finished.
                received += e.chunk_length;
                // Looks at the folder from inside the callback, the moment when the download file
                // is certain to be in use.
                if (e.kind == DownloadEvent::Kind::Progress) seen.push_back(open_files_in(downloads));
            });
            if (cap < package_.size()) {
                ASSERT_FALSE(done.ok());
                EXPECT_EQ(done.error(), "The update package is too large.");
                EXPECT_EQ(read("talvoy"), "old talvoy");
            } else {
                ASSERT_TRUE(done.ok()) << done.error();
                EXPECT_TRUE(read("talvoy").starts_with("new talvoy "));
                ASSERT_FALSE(seen.empty());
                // At the last piece one file is open and already holds every byte reported, so
                // data is written before its event goes out.
                EXPECT_EQ(seen.back(), std::vector<std::uint64_t>{received});  // one file, as long as what came
                EXPECT_EQ(received, package_.size());
            }
            // `u` still exists here, so the file is let go by the finished or refused call and not
            // by the Updater's destructor. The next check looks for named leftovers, which this
            // one would miss once closed.
            EXPECT_TRUE(open_files_in(downloads).empty());  // gone with the download
            EXPECT_TRUE(std::filesystem::is_empty(downloads));
        }
    }
}

TEST_F(UpdaterTest, NoOfferWhenTheVersionIsNotNewer) {
    // The same version, an older one, and the same one with a leading "v", which must compare as
    // equal and not as newer.
    for (const std::string version : {"0.4.0", "0.3.9", "v0.4.0"}) {
        server_.script("GET", "/latest.json", fakes::Answer::json(200, manifest(key_.sign(package_), version)));
        Updater u = updater(key_);
        const auto offer = u.check(5s);
        ASSERT_TRUE(offer.ok()) << offer.error();
        EXPECT_FALSE(offer->has_value()) << version;
    }
}

TEST_F(UpdaterTest, RefusedPackagesLeaveTheOldVersion) {
    std::string tampered = package_;
    // One flipped bit in the middle keeps the length the same, so the size cannot give the change
    // away.
    tampered[tampered.size() / 2] ^= 1;
    TestKey stranger = TestKey::make();
    // Unpacked without a check, the second entry would land in `root_`, beside the install folder,
    // where the loop below looks for it.
    const std::string unsafe = make_zip({{"talvoy", "evil"}, {"../outside", "evil"}});
    // Each case gives the signature, the bytes served and the start of the expected message. In
    // the release cases the key and bytes are right but the signed comment disagrees with the
    // manifest: signed for 0.3.0 and offered as 0.5.0, the package is refused, so an old signed
    // package cannot pass as a new one.
    const struct {
        const char* what;
        std::string signature_file;
        std::string served;
        std::string message;
    } cases[] = {
        {"tampered", release(package_), tampered, "The update package does not match its signature."},
        {"wrong key", stranger.sign(package_), package_, "The update was signed with another key"},
        {"unsafe entry", release(unsafe), unsafe, "The update package is damaged: the entry \"../outside\""},
        // Validly signed, but for another release than the manifest offers.
        {"older release", release(package_, "0.3.0"), package_, "The update package does not match its signature."},
        {"running release", release(package_, "0.4.0"), package_, "The update package does not match its signature."},
        {"later release", release(package_, "0.6.0"), package_, "The update package does not match its signature."},
        {"other platform", release(package_, "0.5.0", "windows-x86_64"), package_,
         "The update package does not match its signature."},
        {"no release named", key_.sign(package_), package_, "The update package does not match its signature."},
    };
    for (const auto& c : cases) {
        server_.clear_log();
        publish(manifest(c.signature_file), c.served);
        Updater u = updater(key_);
        const auto run = check_and_install(u);
        ASSERT_FALSE(run.result.ok()) << c.what;
        // Compares the beginning only, because some messages go on with details; the case name
        // tells which round failed.
        EXPECT_TRUE(run.result.error().starts_with(c.message)) << c.what << ": " << run.result.error();
        // Both files must be old, which rules out a half-finished replacement.
        EXPECT_EQ(read("talvoy"), "old talvoy") << c.what;
        EXPECT_EQ(read("clipwright"), "old clipwright") << c.what;
        EXPECT_FALSE(std::filesystem::exists(root_ / "outside")) << c.what;
    }
}

TEST_F(UpdaterTest, BadManifestsFailTheCheck) {
    const std::string signature = base::base64_encode(key_.sign(package_));
    // Wraps an entry in an otherwise valid manifest, so the entry itself is the only reason to
    // fail.
    const auto platform_entry = [&](json::Json entry) {
        return json::Json{{"version", "0.5.0"}, {"platforms", {{current_platform(), entry}}}};
    };
    // Ordered roughly as a check meets them: the shape, the version, the platform, then the
    // entry's own fields, followed by a server error and a size limit. The notes of the last case
    // alone take 1,048,576 bytes, enough to pass that limit.
    const struct {
        fakes::Answer answer;
        std::string message;
    } cases[] = {
        {fakes::Answer::json(200, json::Json::array()), "The update manifest is not valid: it is not a JSON object."},
        {fakes::Answer::json(200, {{"version", "soon"}}), "The update manifest is not valid: `version` is not a version number."},
        {fakes::Answer::json(200, {{"version", "0.5.0"}, {"platforms", {{"darwin-aarch64", {}}}}}),
         "The update manifest is not valid: it offers no package for " + current_platform() + "."},
        {fakes::Answer::json(200, platform_entry({{"url", "https://x/y.zip"}})),
         "The update manifest is not valid: the package signature is missing."},
        {fakes::Answer::json(200, platform_entry({{"url", "http://x/y.zip"}, {"signature", signature}})),
         "The update package address must use https."},
        {fakes::Answer::error(404, "gone"), "The update server answered 404 Not Found."},
        {fakes::Answer::json(200, {{"version", "0.5.0"}, {"notes", std::string(1 << 20, 'x')}}),
         "The update manifest is not valid: it is too large."},
    };
    for (const auto& c : cases) {
        server_.script("GET", "/latest.json", c.answer);
        Updater u = updater(key_);
        const auto offer = u.check(5s);
        ASSERT_FALSE(offer.ok()) << c.message;
        EXPECT_EQ(offer.error(), c.message);
    }
    // Cut off in the middle, so it is no JSON at all; just the fixed start of the message is
    // compared.
    fakes::Answer broken;
    broken.body = "{\"version\": ";
    server_.script("GET", "/latest.json", broken);
    EXPECT_TRUE(updater(key_).check(5s).error().starts_with("The update manifest is not valid: "));
}

TEST_F(UpdaterTest, CheckTimesOut) {
    // The server never answers, so the check can only come back through its own limit.
    fakes::Answer silent = fakes::Answer::json(200, manifest(release(package_)));
    silent.delay = fakes::Answer::never;
    server_.script("GET", "/latest.json", silent);
    Updater u = updater(key_);
    // Far below the default of 30 seconds. The manifest held back is a valid one, so the silence
    // alone makes the check fail.
    const auto offer = u.check(300ms);
    ASSERT_FALSE(offer.ok());
    EXPECT_EQ(offer.error(), "Could not reach the update server.");
}

TEST_F(UpdaterTest, ClosedOffersAndSeparateSteps) {
    publish(manifest(release(package_)), package_);
    Updater u = updater(key_);
    auto offer = u.check(5s);
    ASSERT_TRUE(offer.ok() && offer->has_value());
    const auto rid = (*offer)->rid;
    const auto ignore = [](const DownloadEvent&) {};

    // The offer exists but holds no package yet, which has a message of its own, different from
    // that of an unknown id.
    EXPECT_EQ(u.install(rid).error(), "The update has not been downloaded yet.");
    ASSERT_TRUE(u.download(rid, ignore).ok());
    EXPECT_EQ(read("talvoy"), "old talvoy");  // downloaded, not yet installed
    ASSERT_TRUE(u.install(rid).ok());
    EXPECT_TRUE(read("talvoy").starts_with("new talvoy "));

    // Closing still succeeds after the install, so installing does not drop the offer. The second
    // close finds nothing, and the id is then refused for downloads too.
    EXPECT_TRUE(u.close(rid));
    EXPECT_FALSE(u.close(rid));
    EXPECT_EQ(u.download_and_install(rid, ignore).error(), "This update offer is no longer available.");
}

// The page's calls, answered through responders from the blocking pool.
TEST_F(UpdaterTest, PageCallsCheckThenDownloadAndInstall) {
    publish(manifest(release(package_)), package_);
    // A shared pointer, because each call hands a copy to its task on the pool.
    auto shared = std::make_shared<Updater>(settings(key_));
    base::Executor executor;
    // Makes the asynchronous call look like a plain one: the responder fulfils the promise,
    // possibly from a pool thread, and `get` waits for it. The promise is captured by reference,
    // so the wait must come before the lambda returns.
    const auto call = [&](std::string_view op, const json::Json& args, ChannelSink events = nullptr) {
        std::promise<platform::Answer> answered;
        platform::Responder responder([&](platform::Answer a) { answered.set_value(std::move(a)); });
        EXPECT_TRUE(answer_updater_call(shared, op, args, responder, std::move(events), executor));
        return answered.get_future().get();
    };
    const auto offer = call("check", {{"timeout", 30000}});
    ASSERT_TRUE(offer.ok());
    const json::Json& offered = std::get<json::Json>(offer.value);
    EXPECT_EQ(offered["version"], "0.5.0");

    // Filled from the pool thread and read only after the answer has arrived, so it needs no lock.
    std::vector<json::Json> events;
    // The channel name in `onEvent` is not read by the function under test; events come through
    // the sink passed beside it.
    const auto installed = call("download_and_install", {{"rid", offered["rid"]}, {"onEvent", "__CHANNEL__:7"}},
                                [&](const json::Json& e) { events.push_back(e); });
    ASSERT_TRUE(installed.ok()) << std::get<Failure>(installed.value).message;
    EXPECT_EQ(events.front()["event"], "Started");
    EXPECT_EQ(events.back()["event"], "Finished");
    EXPECT_TRUE(read("talvoy").starts_with("new talvoy "));

    EXPECT_TRUE(close_update_resource(*shared, {{"rid", offered["rid"]}}));
    EXPECT_FALSE(close_update_resource(*shared, {{"rid", offered["rid"]}}));
    // Missing and malformed arguments are answered before any task is started, and the text names
    // the full command.
    EXPECT_EQ(std::get<Failure>(call("download_and_install", json::Json::object()).value).message,
              "invalid args `rid` for command `plugin:updater|download_and_install`: command "
              "plugin:updater|download_and_install missing required key rid");
    EXPECT_EQ(std::get<Failure>(call("check", {{"timeout", "soon"}}).value).message,
              "invalid args `timeout` for command `plugin:updater|check`: expected a number of milliseconds");
    // Has no callback behind it: an unknown op must return false without answering.
    platform::Responder unused;
    EXPECT_FALSE(answer_updater_call(shared, "uninstall", {}, unused, nullptr, executor));
}

TEST(UpdaterSettingsTest, ReadsThePluginSettings) {
    const auto settings = updater_settings(
        {{"endpoints", {"https://download.talvoy.app/latest.json"}}, {"pubkey", "abc"}}, "0.4.0", "/opt/talvoy");
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_EQ(settings->endpoints.size(), 1u);
    EXPECT_EQ(settings->pubkey, "abc");
    // A plain http endpoint is refused when the settings are read, before any request could be
    // made.
    EXPECT_EQ(updater_settings({{"endpoints", {"http://x/latest.json"}}, {"pubkey", "abc"}}, "0.4.0", "/").error(),
              "The update endpoint must be an https address.");
    // An empty list counts as no endpoint and gives the same text as a configuration without an
    // updater entry. The key is absent here too, but the endpoint is what gets reported.
    EXPECT_EQ(updater_settings({{"endpoints", json::Json::array()}}, "0.4.0", "/").error(),
              "The updater has no update endpoint configured.");
}

}  // namespace
}  // namespace talvoy::plugins
