#include "app/command.h"

#include <set>
#include <sstream>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>

#include "app/commands.h"
#include "app/placeholder.h"
#include "app/test_support.h"
#include "base/testing.h"
#include "jobs/bindings.h"

namespace talvoy::app::testing {
namespace {

using ::testing::HasSubstr;
using json::Json;

// Every command the page can call, with its mode (S: on the main thread, A: as a task).
constexpr const char* kCommands = R"(
A approve_media_file  A upload_media_file_part  S release_media_file  A render_creative_video
A start_creative_stream  A push_creative_frame  A finish_creative_stream  A save_creative_video
S release_creative_video  A upload_creative_video_part  S cancel_creative_video  S prepare_creative_video
A asc_creative_request  A upload_asc_creative  S os_version  A choose_project_folder  A pick_project_folder
A pick_project_file  A find_project_icon  A applications_folder_icon  A find_splash_logo  A scan_splash_setup
A read_app_manifests  A read_installer_configs  A write_splash_files  A run_flutter_splash  A read_project_file
A write_project_file  A scan_app_link_files  A write_app_link_files  A read_approved_project_files
A choose_export_folder  S use_downloads_export_folder  S write_export_file  S save_asc_credential
S list_credentials  A connect_google_ads  A disconnect_google_ads  A list_google_ads_customers
S bind_google_ads_project  S get_google_ads_project_credential  S unbind_google_ads_project
A list_google_ads_campaigns  A create_google_ads_campaign  A update_google_ads_campaign
A set_google_ads_campaign_status  A get_google_ads_campaign_report  S generate_apple_ads_key
S pending_apple_ads_key  A save_apple_ads_credential  A disconnect_apple_ads  A list_apple_ads_orgs
S bind_apple_ads_project  S get_apple_ads_project_credential  S unbind_apple_ads_project
A list_apple_ads_campaigns  A create_apple_ads_campaign  A update_apple_ads_campaign
A set_apple_ads_campaign_status  A sync_apple_ads_keywords  A set_apple_ads_keyword_status
A get_apple_ads_campaign_report  A import_policy_file  A test_asc_connection  A list_asc_apps  A asc_team_id
A list_asc_versions  A create_asc_version  S bind_asc_project  S get_asc_project_credential  A pull_asc_project
A download_asc_screenshot  A plan_asc_publish  S execute_asc_publish  S save_google_play_credential
A test_play_connection  S bind_play_project  S get_play_project_credential  A pull_play_project
A download_play_image  A plan_play_publish  S execute_play_publish  A get_apple_release_status
A submit_apple_review  A cancel_apple_review  A release_apple_version  A get_play_release_status
A release_play_bundle  A update_play_rollout  A find_local_builds  A pick_build_file  A start_build_upload
A mcp_build_digest  S list_jobs  S cancel_job  S retry_job  A auth_start  A auth_handle_callback
A auth_get_current_user  A auth_get_access_token  A auth_sign_out  S set_traffic_lights_visible
A mcp_inspect_image  A optimize_image  S mcp_find_operation  S mcp_validate_request  S mcp_journal  S mcp_reply
S mcp_validate  S mcp_revoke  S mcp_connection_config  S mcp_add_connection  A mcp_connect_assistant
A mcp_configure  A mcp_status  S mcp_suspend  A mcp_register  A pick_screen_color  S quit_ack
)";

TEST(CommandTable, HoldsExactlyTheCommandsOfThePageWithTheirModes) {
    std::map<std::string, Mode> expected;
    std::istringstream in(kCommands);
    std::string mode, name;
    while (in >> mode >> name) expected[name] = mode == "S" ? Mode::Sync : Mode::Async;
    ASSERT_EQ(expected.size(), 119u);

    const auto table = build_command_table();
    std::map<std::string, Mode> actual;
    for (const auto& command : table->commands()) actual[command.name] = command.mode;
    EXPECT_EQ(table->commands().size(), 119u);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(std::count_if(actual.begin(), actual.end(), [](auto& e) { return e.second == Mode::Sync; }), 38);
}

TEST(CommandTable, PlaceholdersAreToldFromBuiltCommands) {
    const auto table = build_command_table();
    // Every command of the table is built; a placeholder handler is still told apart.
    for (const auto& command : table->commands()) EXPECT_FALSE(is_placeholder(command.handler)) << command.name;
    EXPECT_TRUE(is_placeholder(not_available({text("path")})));
    EXPECT_TRUE(is_placeholder(raw_body_not_available("raw body expected")));
    for (const auto* name : {"list_asc_apps", "pull_asc_project", "save_asc_credential", "list_jobs", "quit_ack",
                              "upload_asc_creative", "plan_asc_publish", "mcp_build_digest"})
        EXPECT_FALSE(is_placeholder(table->find(name)->handler)) << name;
}

platform::Bytes bytes(std::string_view text) { return platform::Bytes(text.begin(), text.end()); }

std::string failure_of(const platform::Answer& answer) {
    const auto* failure = std::get_if<Failure>(&answer.value);
    return failure ? failure->message : "<success " + json::compact(std::get<Json>(answer.value)) + ">";
}

// The running application; calls go through the fake bridge like the page's.
class InvokeTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_EQ(run_app(), 0);
    }
    // The executor keeps running between calls, so asynchronous commands take their real path
    // on its workers; that each call was answered once is checked when the test ends.
    platform::Answer call(std::string name, platform::Payload payload = Json::object(),
                          std::optional<std::string> window = std::string("main")) {
        const int id = shell_->invoke(std::move(name), std::move(payload), {}, std::move(window));
        called_.push_back(id);
        auto answer = shell_->wait_answer(id);
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(platform::Answer::failure("<no answer>"));
    }
    void TearDown() override {
        executor_.shutdown();  // every task has ended: no second answer can come
        for (int id : called_) EXPECT_EQ(shell_->answer_count(id), 1) << id;
        AppTest::TearDown();
    }
    std::vector<int> called_;
};

TEST_F(InvokeTest, ArgumentAndNameFailuresAnswerTheirExactText) {
    const std::string not_available(kNotAvailable);
    const std::vector<std::tuple<std::string, platform::Payload, std::string>> cases = {
        {"List_jobs", Json::object(), "Command List_jobs not found"},
        {" list_jobs", Json::object(), "Command  list_jobs not found"},
        {"", Json::object(), "Command  not found"},
        {"list_asc_apps", Json::object(),
         "invalid args `input` for command `list_asc_apps`: command list_asc_apps missing required key input"},
        {"list_asc_apps", Json::parse(R"({"input":{}})"),
         "invalid args `input` for command `list_asc_apps`: missing field `credentialId`"},
        {"cancel_job", bytes("raw"),
         "invalid args `input` for command `cancel_job`: command cancel_job expected a value for key input but "
         "the IPC call used a bytes payload"},
        {"cancel_job", Json::parse(R"({"jobId":"j"})"),
         "invalid args `input` for command `cancel_job`: command cancel_job missing required key input"},
        {"cancel_job", Json::array(),
         "invalid args `input` for command `cancel_job`: command cancel_job missing required key input"},
        {"auth_sign_out", Json::parse(R"({"mcpState":{},"state":{}})"),
         "invalid args `config` for command `auth_sign_out`: command auth_sign_out missing required key config"},
        {"pick_build_file", Json::parse(R"({"root":"/x"})"),
         "invalid args `kind` for command `pick_build_file`: command pick_build_file missing required key kind"},
        {"pick_build_file", Json::parse(R"({"kind":"ipa","root":null})"), "The file picker is not available"},
        {"pick_build_file", Json::parse(R"({"kind":"ipa"})"), "The file picker is not available"},
        // Nobody is signed in: null, whatever the flag.
        {"auth_get_access_token", Json::parse(R"({"config":{"deploymentUrl":"https://d"}})"), "<success null>"},
        {"auth_get_access_token",
         Json::parse(R"({"config":{"deploymentUrl":"https://d"},"forceRefreshToken":null})"), "<success null>"},
        {"auth_get_access_token", bytes("x"),
         "invalid args `config` for command `auth_get_access_token`: command auth_get_access_token expected a "
         "value for key config but the IPC call used a bytes payload"},
        {"optimize_image", Json::object(), "Image optimization expects a raw image body"},
        {"write_export_file", Json::object(), "Export expects a raw image body"},
        {"mcp_inspect_image", Json::object(), "INVALID_IMAGE:Expected image bytes"},
        {"push_creative_frame", Json::object(), "A video frame is expected"},
        {"set_traffic_lights_visible", Json::parse(R"({"visible":true})"), "<success null>"},
    };
    for (const auto& [name, payload, expected] : cases) {
        const int id = shell_->invoke(name, payload);
        auto answer = shell_->wait_answer(id);
        ASSERT_TRUE(answer.has_value()) << name;
        EXPECT_EQ(failure_of(*answer), expected) << "command [" << name << "]";
    }
    executor_.shutdown();
    for (int id = 0; id < static_cast<int>(cases.size()); ++id) EXPECT_EQ(shell_->answer_count(id), 1) << id;
}

TEST_F(InvokeTest, ValuesOfTheWrongShapeAnswerTheReadersReasonForTheirKey) {
    const std::vector<std::tuple<std::string, Json, std::string>> cases = {
        {"auth_get_access_token", Json::parse(R"({"config":{"deploymentUrl":"d"},"forceRefreshToken":"yes"})"),
         "invalid args `forceRefreshToken` for command `auth_get_access_token`: invalid type: string"},
        {"upload_media_file_part", Json::parse(R"({"handle":"h","number":-1,"partSize":1,"url":"u"})"),
         "invalid args `number` for command `upload_media_file_part`: invalid value: integer `-1`"},
        {"upload_media_file_part", Json::parse(R"({"handle":"h","number":1.5,"partSize":1,"url":"u"})"),
         "invalid args `number` for command `upload_media_file_part`: invalid type: floating point"},
        {"mcp_configure", Json::parse(R"({"enabled":true,"port":70000})"),
         "invalid args `port` for command `mcp_configure`: invalid value: integer `70000`"},
        {"mcp_connect_assistant", Json::parse(R"({"assistant":"cursor"})"),
         "invalid args `assistant` for command `mcp_connect_assistant`: unknown variant `cursor`"},
    };
    for (const auto& [name, payload, expected] : cases)
        EXPECT_THAT(failure_of(call(name, payload)), HasSubstr(expected)) << name;
}

TEST_F(InvokeTest, CommandsWithoutPayloadMembersIgnoreAnyPayload) {
    for (const platform::Payload& payload :
         std::vector<platform::Payload>{Json::object(), bytes("\x01\x02"), Json::parse(R"({"x":1})"), Json()}) {
        EXPECT_EQ(failure_of(call("list_jobs", payload)), "<success []>");
        EXPECT_EQ(failure_of(call("list_credentials", payload)), "<success []>");
        EXPECT_EQ(failure_of(call("quit_ack", payload)), "<success null>");
    }
}

TEST_F(InvokeTest, CallingWindowIsRequiredWhereTaken) {
    EXPECT_THAT(failure_of(call("set_traffic_lights_visible", Json::parse(R"({"visible":false})"), std::nullopt)),
                HasSubstr("has no window of its own"));
}

TEST_F(InvokeTest, BindingsGoThroughTheJobsStoreAndUnbindingTouchesOneProvider) {
    EXPECT_EQ(failure_of(call("bind_asc_project",
                              Json::parse(R"({"input":{"projectId":"p1","credentialId":"asc:1"}})"))),
              "<success null>");
    EXPECT_EQ(failure_of(call("get_asc_project_credential", Json::parse(R"({"input":{"projectId":"p1"}})"))),
              "<success \"asc:1\">");
    EXPECT_EQ(failure_of(call("bind_play_project",
                              Json::parse(R"({"input":{"projectId":"p1","credentialId":"google_play:1"}})"))),
              "<success null>");
    EXPECT_EQ(failure_of(call("get_play_project_credential", Json::parse(R"({"input":{"projectId":"p1"}})"))),
              "<success \"google_play:1\">");
    EXPECT_EQ(failure_of(call("bind_apple_ads_project",
                              Json::parse(R"({"input":{"projectId":"p1","credentialId":"apple_ads:1"}})"))),
              "<success null>");
    EXPECT_EQ(failure_of(call("unbind_google_ads_project", Json::parse(R"({"input":{"projectId":"p1"}})"))),
              "<success null>");
    EXPECT_EQ(jobs::ad_project_credential(data_dir_ / "native-jobs.sqlite3", "apple_ads", "p1").value_or({}),
              std::optional<std::string>("apple_ads:1"));
    EXPECT_EQ(failure_of(call("unbind_apple_ads_project", Json::parse(R"({"input":{"projectId":"p1"}})"))),
              "<success null>");
    EXPECT_EQ(jobs::ad_project_credential(data_dir_ / "native-jobs.sqlite3", "apple_ads", "p1").value_or({}),
              std::nullopt);
}

TEST_F(InvokeTest, JobCommandsAnswerTheStore) {
    EXPECT_EQ(failure_of(call("cancel_job", Json::parse(R"({"input":{"jobId":"nope"}})"))), "Job not found");
    EXPECT_EQ(failure_of(call("retry_job", Json::parse(R"({"input":{"jobId":"nope"}})"))), "Job not found");
}

TEST_F(InvokeTest, SavedCredentialIsListedAndWrittenToTheList) {
    EXPECT_THAT(failure_of(call("save_google_play_credential", Json::parse(R"({"input":{"label":"Play"}})"))),
                HasSubstr("missing field `serviceAccountJson`"));
    Json input = {{"label", "Play"},
                  {"serviceAccountJson", R"({"client_email":"a@b.c","token_uri":"https://oauth2.example/token",)"
                                         R"("private_key":"-----BEGIN PRIVATE KEY-----\nAA\n-----END PRIVATE KEY-----\n"})"}};
    const auto saved = call("save_google_play_credential", Json{{"input", input}});
    ASSERT_TRUE(saved.ok()) << failure_of(saved);
    const auto listed = call("list_credentials");
    EXPECT_EQ(std::get<Json>(listed.value), Json::array({std::get<Json>(saved.value)}));
    EXPECT_EQ(json::parse(read(data_dir_ / "credentials.json")).value(), Json::array({std::get<Json>(saved.value)}));
}

TEST_F(InvokeTest, KeyMaterialInTheWrongPlaceIsNeverEchoed) {
    const std::string pem = "-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg\n-----END PRIVATE KEY-----\n";
    const std::string account = R"({"client_email":"a@b.c","private_key":")" + pem + "\"}";
    const std::vector<std::tuple<std::string, Json, std::string>> cases = {
        {"save_asc_credential", Json{{"input", pem}},
         "invalid args `input` for command `save_asc_credential`: invalid type: string, expected struct "
         "AscCredentialInput"},
        {"save_google_play_credential", Json{{"input", account}},
         "invalid args `input` for command `save_google_play_credential`: invalid type: string, expected struct "
         "GooglePlayCredentialInput"},
        {"save_google_play_credential", Json{{"input", Json::array({"Play", account, pem})}},
         "invalid args `input` for command `save_google_play_credential`: invalid length 3, expected fewer "
         "elements in array"},
    };
    for (const auto& [name, payload, expected] : cases) {
        const auto answer = failure_of(call(name, payload));
        EXPECT_EQ(answer, expected) << name;
        EXPECT_EQ(answer.find("PRIVATE KEY"), std::string::npos) << answer;
        EXPECT_EQ(answer.find("MIGH"), std::string::npos) << answer;
    }
}

// A table of our own: sync bodies run on the delivering thread, async ones on the executor
// and may answer in any order.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_ = std::make_shared<Services>(executor_, clock_, JobExecutors{}, nullptr);
    }
    void TearDown() override { executor_.shutdown(); }
    void build(std::shared_ptr<const CommandTable> table) {
        platform::AppSpec spec;
        spec.invoke = make_invoke_handler(std::move(table), services_);
        ASSERT_TRUE(shell_.build(*config::build_context(), std::move(spec)).ok());
    }

    base::Executor executor_{base::Executor::Options{4, 16, base::Millis(1000)}};
    base::FakeClock clock_;
    std::shared_ptr<Services> services_;
    base::testing::TempFolder data_dir_{"talvoy-dispatch"};
    platform::FakeShell shell_{data_dir_.path()};
};

TEST_F(DispatchTest, AsyncCallsAnswerInWhicheverOrderTheyFinish) {
    base::Promise<bool> release;
    auto released = std::make_shared<base::Future<bool>>(release.future());
    const auto main_thread = std::this_thread::get_id();
    auto table = std::make_shared<CommandTable>();
    table->add("slow", Mode::Async, [released, main_thread](Invocation&) -> Result<Reply> {
        EXPECT_NE(std::this_thread::get_id(), main_thread);
        released->get();
        return Json("slow");
    });
    table->add("fast", Mode::Async, [](Invocation&) -> Result<Reply> { return Json("fast"); });
    table->add("sync", Mode::Sync, [main_thread](Invocation&) -> Result<Reply> {
        EXPECT_EQ(std::this_thread::get_id(), main_thread);
        return nullptr;
    });
    build(table);

    const int slow = shell_.invoke("slow");
    const int fast = shell_.invoke("fast");
    ASSERT_TRUE(shell_.wait_answer(fast).has_value());
    const int sync = shell_.invoke("sync");
    EXPECT_TRUE(shell_.answer(sync).has_value());  // answered inside the call
    EXPECT_FALSE(shell_.answer(slow).has_value());
    release.set(true);
    ASSERT_TRUE(shell_.wait_answer(slow).has_value());
    EXPECT_EQ(shell_.answer_order(), (std::vector<int>{fast, sync, slow}));
}

TEST_F(DispatchTest, ABodyThatThrowsStillAnswersOnceAndIsReported) {
    auto reported = std::make_shared<std::vector<std::string>>();
    auto reported_mutex = std::make_shared<std::mutex>();
    services_->report_fault = [reported, reported_mutex](std::string_view command) {
        std::lock_guard lock(*reported_mutex);
        reported->emplace_back(command);
    };
    auto table = std::make_shared<CommandTable>();
    table->add("boom", Mode::Async, [](Invocation&) -> Result<Reply> { throw std::runtime_error("secret detail"); });
    table->add("raw", Mode::Async, [](Invocation&) -> Result<Reply> { return platform::Bytes{1, 2, 3}; });
    build(table);
    const int boom = shell_.invoke("boom");
    const int raw = shell_.invoke("raw");
    EXPECT_EQ(failure_of(*shell_.wait_answer(boom)), "Command boom failed unexpectedly");
    EXPECT_EQ(std::get<platform::Bytes>(shell_.wait_answer(raw)->value), (platform::Bytes{1, 2, 3}));
    executor_.shutdown();
    EXPECT_EQ(shell_.answer_count(boom), 1);
    EXPECT_EQ(*reported, std::vector<std::string>{"boom"});
}

TEST_F(DispatchTest, StateThatIsNotRegisteredFailsTheCall) {
    build(build_command_table());
    const int id = shell_.invoke("list_jobs");
    EXPECT_EQ(failure_of(*shell_.wait_answer(id)),
              "state not managed for field `state` on command `list_jobs`: it must be registered before the "
              "command is used");
}

}  // namespace
}  // namespace talvoy::app::testing
