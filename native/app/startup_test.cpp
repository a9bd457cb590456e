/*
 * Runs the whole start-up against a fake shell and a data folder under the test's own root, then
 * looks at what it left behind: registered plug-ins and state, files and their permissions, jobs
 * handed to executors, exit status and stderr. Most tests arrange files or options first, start
 * the application, and check afterwards. A test that starts more than once puts a new FakeShell in
 * place while the data folder carries over, which is how a later start meets the jobs or files of
 * an earlier one.
 */
#include <pthread.h>
#include <sys/stat.h>

#include "app/native_state.h"
#include "app/test_support.h"
#include "creative_video/exports.h"
#include "mcp/mcp_state.h"
#include "project/linked_roots.h"

namespace talvoy::app::testing {
namespace {

using ::testing::HasSubstr;

// The recorded steps cover what happens before the shell is involved, and the shell's own log
// covers the rest; together they give the full order.
TEST_F(AppTest, StartsInOrderContextCrashReportingPluginsThenSetupAfterTheWindow) {
    std::vector<std::string> steps;
    const pthread_t main_thread = pthread_self();
    StartupOptions o = options();
    o.build_context = [&]() -> Result<config::AppContext> {
        // The builder asks its own thread for its attributes, so the size checked is the stack it
        // really runs on and not just the one requested.
        pthread_attr_t attributes;
        std::size_t stack = 0;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        EXPECT_FALSE(pthread_equal(pthread_self(), main_thread));
        EXPECT_GE(stack, kContextStackSize);
        steps.push_back("context");
        return config::build_context();
    };
    o.start_crash_reporting = [&](const std::string& version) {
        // The suffix would appear if the shell had already been built, so the plain text expected
        // below also proves that crash reporting comes first.
        steps.push_back("crash reporting " + version + (shell_->built() ? " after build" : ""));
        return std::shared_ptr<void>();
    };
    // Ends the loop as soon as it runs; otherwise the status and the final "exit 0" entry would
    // have no source.
    shell_->while_running = [](platform::FakeShell& shell) { shell.exit(0); };

    EXPECT_EQ(run(*shell_, std::move(o)), 0);

    EXPECT_EQ(steps, (std::vector<std::string>{"context", "crash reporting 0.4.0"}));
    EXPECT_EQ(shell_->plugin_names(),
              (std::vector<std::string>{"single-instance", "dialog", "opener", "process", "updater", "deep-link"}));
    // Indexes 5 and 4 are deep-link and updater in the list just checked, the two plug-ins that
    // take settings from the configuration.
    EXPECT_EQ(shell_->plugins()[5].settings, json::Json::parse(R"({"desktop":{"schemes":["talvoy"]}})"));
    const auto& updater = shell_->plugins()[4].settings;
    EXPECT_EQ(updater["endpoints"][0].get<std::string>().rfind("https://", 0), 0u);
    EXPECT_EQ(updater["pubkey"].get<std::string>().size(), 152u);
    EXPECT_EQ(shell_->log(), (std::vector<std::string>{"build", "ready", "window main", "setup", "exit 0"}));

    const auto order = shell_->states().order();
    // Setup registers seven objects; the first four are checked by position. The assertion stops
    // the test before a shorter list could be indexed out of range.
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(order[0], std::type_index(typeid(mcp::McpState)));
    EXPECT_EQ(order[1], std::type_index(typeid(project::linked_roots::LinkedRoots)));
    EXPECT_EQ(order[2], std::type_index(typeid(NativeState)));
    EXPECT_EQ(order[3], std::type_index(typeid(creative_video::Exports)));
}

TEST_F(AppTest, FirstStartCreatesTheDataFolderAndAnEmptyStoreAndResumesNothing) {
    EXPECT_EQ(run_app(), 0);
    // Shutting the executor down before the log is read gives a wrongly started job the chance to
    // show up in it.
    executor_.shutdown();

    EXPECT_TRUE(fs::is_directory(data_dir_ / "asc-recovery"));
    EXPECT_TRUE(fs::is_regular_file(data_dir_ / "native-jobs.sqlite3"));
    // Setup only reads the credential list, so a first start must not leave a file for it.
    EXPECT_FALSE(fs::exists(data_dir_ / "credentials.json"));
    EXPECT_TRUE(log_.entries().empty());

    auto state = shell_->states().get<NativeState>();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->credentials.list()->empty());
    EXPECT_EQ(state->jobs_db, data_dir_ / "native-jobs.sqlite3");
    EXPECT_EQ(state->recovery_dir, data_dir_ / "asc-recovery");
    EXPECT_EQ(state->credentials_path, data_dir_ / "credentials.json");
    EXPECT_FALSE(state->auth.with([](oauth::AuthClient& c) { return c.connected(); }));
    EXPECT_TRUE(shell_->states().get<project::linked_roots::LinkedRoots>()->roots().empty());
    EXPECT_FALSE(shell_->states().get<mcp::McpState>()->settings().enabled);

    // The menu carries our own Quit item.
    ASSERT_TRUE(shell_->menu().has_value());
    EXPECT_EQ(shell_->menu()->entries.front().items.back().id, "quit");
}

// Group and other permission bits of a path, not following links.
unsigned wide_bits(const fs::path& path) {
    // For a link this reads the link's own bits, which on Linux are wide open whatever it points
    // to. Callers therefore have to skip links.
    return static_cast<unsigned>(fs::symlink_status(path).permissions() & (fs::perms::group_all | fs::perms::others_all));
}

TEST_F(AppTest, TheDataFolderAndWhatIsInItAreTheOwnersAlone) {
    // An older start left everything readable by others, and a link points out of the folder.
    const fs::path outside = root_ / "outside.txt";
    // The target of the link is set to 0644 and must still be 0644 at the end: tightening the
    // folder may not reach through a link.
    write(outside, "x");
    for (const char* name : {"credentials.json", "mcp.json", "linked-folders.json", "crash-reports/r.json"})
        write(data_dir_ / name, "[]");
    fs::create_symlink(outside, data_dir_ / "link");
    for (const auto& path : {data_dir_, data_dir_ / "crash-reports"}) fs::permissions(path, fs::perms(0755));
    fs::permissions(outside, fs::perms(0644));

    EXPECT_EQ(run_app(), 0);
    executor_.shutdown();

    EXPECT_EQ(fs::status(data_dir_).permissions(), fs::perms::owner_all);
    // This looks at the top level only; the crash-reports folder is covered through its own bits,
    // which must shut others out of everything below it.
    for (const auto& entry : fs::directory_iterator(data_dir_)) {
        if (entry.is_symlink()) continue;
        EXPECT_EQ(wide_bits(entry.path()), 0u) << entry.path();
    }
    EXPECT_EQ(fs::status(data_dir_ / "native-jobs.sqlite3").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(data_dir_ / "mcp.json").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(data_dir_ / "crash-reports").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(outside).permissions(), fs::perms(0644));
}

TEST_F(AppTest, AFirstStartMakesThePrivateDataFolderAndStore) {
    // A fixed mask makes the parents' mode predictable: 0777 without 022 is 0755, whose group and
    // other bits are 055. The mask belongs to the whole process, so it is put back right after the
    // run.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(run_app(), 0);
    ::umask(mask);
    executor_.shutdown();
    EXPECT_EQ(fs::status(data_dir_).permissions(), fs::perms::owner_all);
    EXPECT_EQ(wide_bits(data_dir_.parent_path()), 055u);  // the parents are made as usual
    for (const auto& entry : fs::directory_iterator(data_dir_)) {
        EXPECT_EQ(wide_bits(entry.path()), 0u) << entry.path();
    }
}

// One set of rows is started three times: told not to resume, resuming during setup, and resuming
// through a handed-on action. The last two must give the same nine entries out of ten rows, as the
// completed job is left out.
TEST_F(AppTest, ResumesEachUnfinishedJobOnceOnItsOwnExecutorOldestFirst) {
    EXPECT_EQ(run_app(), 0);  // creates the store
    // The last number pair of a row is its creation and update time. The rows are not inserted in
    // that order: play (30) comes before asc (10) and bundle (20), so the expected order shows
    // that jobs are sorted by age.
    const auto db = data_dir_ / "native-jobs.sqlite3";
    // A restore needs an App Store type, the recovery flag, and either "queued" or "running" in
    // "rolling_back" at 0.1. So requeued and restoring are recovered, while bundle-copy has the
    // wrong type, journaled the wrong phase, and restoring-copy stands at 0.04, which is 0.06 away
    // from 0.1. The retry count of -1 makes broken unreadable, and setup then falls back to the
    // App Store publish type without recovery.
    const std::string columns =
        "INSERT INTO native_jobs (id, type, status, phase, progress, retry_count, cancellable, payload, "
        "recovery_available, created_at, updated_at) VALUES ";
    // Two restores a quit interrupted: one requeued by a retry, one under way.
    sql(db, columns +
                "('play', 'play_publish', 'running', 'p', 0.1, 0, 1, '{}', 0, 30, 30),"
                "('asc', 'asc_publish', 'queued', 'p', 0.1, 0, 1, '{}', 0, 10, 10),"
                "('bundle', 'play_bundle_upload', 'waiting', 'p', 0.1, 0, 1, '{}', 0, 20, 20),"
                "('done', 'play_publish', 'completed', 'p', 1, 0, 0, '{}', 0, 5, 5),"
                "('broken', 'play_publish', 'queued', 'p', 0.1, -1, 1, '{}', 0, 40, 40),"
                "('requeued', 'asc_publish', 'queued', 'validating', 0.02, 1, 1, '{}', 1, 50, 50),"
                "('restoring', 'asc_publish', 'running', 'rolling_back', 0.1, 1, 0, '{}', 1, 60, 60),"
                "('bundle-copy', 'play_bundle_upload', 'queued', 'p', 0.1, 0, 1, '{}', 1, 70, 70),"
                // Publishes a quit interrupted after their journal or copy was written.
                "('journaled', 'asc_publish', 'running', 'deleting_existing', 0.65, 0, 0, '{}', 1, 80, 80),"
                "('restoring-copy', 'asc_publish', 'running', 'rolling_back', 0.04, 0, 0, '{}', 1, 90, 90)");

    // A start told not to resume leaves every job for a later one.
    shell_ = std::make_unique<platform::FakeShell>(data_dir_);
    // This log has its own executors, so an entry in it can only come from the start that must not
    // resume.
    ExecutorLog held;
    StartupOptions without = options();
    without.job_executors = held.executors();
    without.resume_jobs = false;
    EXPECT_EQ(run(*shell_, std::move(without)), 0);
    executor_.shutdown();
    EXPECT_TRUE(held.entries().empty());

    // The unreadable job goes to the App Store executor; the restores stay restores.
    const std::vector<std::string> resumed{"asc_publish asc", "build_upload bundle", "play_publish play",
                                           "asc_publish broken", "asc_recover requeued", "asc_recover restoring",
                                           "build_upload bundle-copy", "asc_publish journaled",
                                           "asc_publish restoring-copy"};
    shell_ = std::make_unique<platform::FakeShell>(data_dir_);
    ExecutorLog second;
    StartupOptions o = options();
    o.job_executors = second.executors();
    // The entries are compared as an ordered list, so the jobs must run one after another in the
    // order they were spawned. The fixture's executor has been shut down above and cannot serve
    // this start.
    base::Executor serial(base::Executor::Options{1, 16, base::Millis(1000)});
    o.executor = &serial;
    EXPECT_EQ(run(*shell_, std::move(o)), 0);
    serial.shutdown();
    // The executors only record the calls and leave the rows unchanged, which is why the next
    // start finds the same jobs again.
    EXPECT_EQ(second.entries(), resumed);

    // A start whose resumption is handed on (a driven test window) starts nothing until the
    // action it was handed runs; then the same jobs, in the same order.
    shell_ = std::make_unique<platform::FakeShell>(data_dir_);
    ExecutorLog handed;
    std::function<void()> start;
    StartupOptions later = options();
    later.job_executors = handed.executors();
    // Storing the action instead of calling it lets setup finish with no job started.
    later.resume_when = [&start](std::function<void()> action) { start = std::move(action); };
    base::Executor handed_serial(base::Executor::Options{1, 16, base::Millis(1000)});
    later.executor = &handed_serial;
    EXPECT_EQ(run(*shell_, std::move(later)), 0);
    ASSERT_TRUE(start);
    EXPECT_TRUE(handed.entries().empty());
    // This runs after run has returned. The action refers to the services, which live on through
    // the handler the shell holds, so the shell must not be replaced before this point.
    start();
    handed_serial.shutdown();
    EXPECT_EQ(handed.entries(), resumed);
}

TEST_F(AppTest, BrokenCredentialsFileGivesAnEmptyListAndStaysUntouched) {
    // Three ways to be broken: an object where a list belongs, a list cut off in the middle, and a
    // valid empty list followed by stray text. The last one must not pass as merely empty, and its
    // file must not be rewritten either.
    for (const std::string text : {"{\"id\":\"asc:1\"}", "[{\"id\":\"asc:1\"", "[] x"}) {
        write(data_dir_ / "credentials.json", text);
        shell_ = std::make_unique<platform::FakeShell>(data_dir_);
        EXPECT_EQ(run_app(), 0);
        EXPECT_TRUE(shell_->states().get<NativeState>()->credentials.list()->empty()) << text;
        EXPECT_EQ(read(data_dir_ / "credentials.json"), text);
    }
}

TEST_F(AppTest, ReadsTheCredentialList) {
    write(data_dir_ / "credentials.json",
          R"([{"id":"asc:1","kind":"app_store_connect","label":"Team","configured":true}])");
    EXPECT_EQ(run_app(), 0);
    auto list = shell_->states().get<NativeState>()->credentials.list();
    // Asserted rather than expected, because front() on an empty list is undefined.
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().label, "Team");
}

// Every start-up failure ends with 101 and its message on the error stream.
TEST_F(AppTest, StartupFailuresEndWithStatus101AndTheirMessage) {
    // The arrange step receives the fixture and the options, so a case can spoil the disk, the
    // fake shell or the context builder.
    struct Case {
        std::string name;
        std::function<void(AppTest&, StartupOptions&)> arrange;
        std::string message;
    };
    // A plain file in the place of the work folder makes creating that folder fail with the
    // system's text. Only a part of the line is compared, so the prefix added on the way up does
    // not matter.
    const std::vector<Case> cases = {
        {"work folder cannot be created",
         [](AppTest& t, StartupOptions&) { write(t.data_dir_ / "asc-recovery", "a file"); },
         "Not a directory"},
        {"data folder unnamed", [](AppTest& t, StartupOptions&) { t.shell_->fail_data_dir = "no home folder"; },
         "no home folder"},
        {"menu", [](AppTest& t, StartupOptions&) { t.shell_->fail_menu = "menu refused"; }, "menu refused"},
        {"window", [](AppTest& t, StartupOptions&) { t.shell_->fail_window = "no display"; }, "no display"},
        {"build", [](AppTest& t, StartupOptions&) { t.shell_->fail_build = "bad plugin"; },
         "error while building Talvoy: bad plugin"},
        {"context",
         [](AppTest&, StartupOptions& o) {
             o.build_context = []() -> Result<config::AppContext> { return fail("invalid version"); };
         },
         "context failed during creation: invalid version"},
    };
    for (const auto& c : cases) {
        std::error_code ignored;
        // Without a clean root, the file left by the first case would make the later ones fail for
        // the wrong reason.
        fs::remove_all(root_, ignored);
        shell_ = std::make_unique<platform::FakeShell>(data_dir_);
        StartupOptions o = options();
        c.arrange(*this, o);
        bool setup_finished = false;
        // The hook runs only once the loop is reached, so the flag staying false shows that
        // start-up stopped before it.
        shell_->while_running = [&](platform::FakeShell&) { setup_finished = true; };
        ::testing::internal::CaptureStderr();
        const int status = run(*shell_, std::move(o));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 101) << c.name;
        EXPECT_THAT(err, HasSubstr(c.message)) << c.name;
        EXPECT_FALSE(setup_finished) << c.name;
        // NativeState is registered after the setup steps that can fail, so a failed start must
        // not have left one.
        EXPECT_FALSE(shell_->states().has<NativeState>()) << c.name;
    }
}

TEST_F(AppTest, JobsFileThatIsNotADatabaseFailsWithTheStoresMessage) {
    // The file must have content: SQLite takes an empty file for a new database, while 4096 bytes
    // of "x" carry no valid header. Which of the three messages appears depends on the step that
    // first reads the content.
    write(data_dir_ / "native-jobs.sqlite3", std::string(4096, 'x'));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_app(), 101);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.find("Could not initialize native jobs") != std::string::npos ||
                err.find("Could not open native job database") != std::string::npos ||
                err.find("Could not inspect job database") != std::string::npos)
        << err;
}

// The plain int needs no lock: the join inside the call orders the write before the read.
TEST(LargeStack, RunsTheBodyOnAnotherThreadAndWaits) {
    int value = 0;
    ASSERT_TRUE(run_on_large_stack([&] { value = 42; }).ok());
    EXPECT_EQ(value, 42);
}

TEST(XdgDataFolder, IsNamedAfterTheIdentifier) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards that
    // pointer is only tested for null, to choose between restoring the variable and removing it.
    const std::string keep = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(*platform::xdg_data_dir(config::app_config().identifier), "/srv/data/com.brenvaltiko.talvoy");
    if (saved) setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace talvoy::app::testing
