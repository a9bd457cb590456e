// Shared pieces of the application tests: a private data folder, a fake shell, a private
// executor, job executors that record what reached them, and calls through the bridge.
#pragma once

#include <filesystem>
#include <fstream>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/startup.h"
#include "base/encoding.h"
#include "base/executor.h"
#include "base/json.h"
#include "jobs/database.h"
#include "platform/fake_shell.h"
#include "platform/memory_secret_store.h"

namespace talvoy::app::testing {

namespace fs = std::filesystem;

// What reached the job executors: "<executor> <job id>".
class ExecutorLog {
public:
    JobExecutors executors() {
        return JobExecutors{
            [this](const fs::path&, const std::string& id) { add("build_upload " + id); },
            [this](const fs::path&, const std::string& id) { add("play_publish " + id); },
            [this](const fs::path&, const std::string& id, const fs::path&) { add("asc_publish " + id); },
            [this](const fs::path&, const std::string& id, const fs::path&) { add("asc_recover " + id); },
        };
    }
    std::vector<std::string> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

class AppTest : public ::testing::Test {
public:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("talvoy-app-" + base::uuid_v4());
        data_dir_ = root_ / "data" / "com.brenvaltiko.talvoy";
        shell_ = std::make_unique<platform::FakeShell>(data_dir_);
    }
    void TearDown() override {
        executor_.shutdown();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    StartupOptions options() {
        StartupOptions o;
        o.executor = &executor_;
        o.clock = &clock_;
        o.job_executors = log_.executors();
        o.secret_store = std::make_shared<platform::MemorySecretStore>();
        o.dialogs = dialogs_;
        return o;
    }

    // Runs the application on the fake shell; the loop ends once `while_running` returned.
    int run_app(std::function<void(platform::FakeShell&)> while_running = {}) {
        shell_->while_running = std::move(while_running);
        return run(*shell_, options());
    }

    // Delivers a call to a running application and runs the main thread's posted work until it
    // is answered: the answer's compact JSON, "failure: <text>", or "<no answer>" after ~60 s.
    std::string call(std::string name, json::Json payload) {
        const auto answer = send(std::move(name), std::move(payload));
        if (const auto* failure = std::get_if<Failure>(&answer.value)) return "failure: " + failure->message;
        return json::compact(std::get<json::Json>(answer.value));
    }

    // The same for any payload (raw bytes too) with request headers; the answer as it stands.
    platform::Answer send(std::string name, platform::Payload payload, platform::Headers headers = {}) {
        const int id = shell_->invoke(std::move(name), std::move(payload), std::move(headers));
        for (int i = 0; i < 12000; ++i) {
            shell_->drain_main();
            if (auto answer = shell_->answer(id)) return *answer;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return platform::Answer::failure("<no answer>");
    }

    static void write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs SQL on a jobs file outside the store.
    static void sql(const fs::path& db, const std::string& text) {
        auto connection = jobs::Connection::open(db, "open");
        ASSERT_TRUE(connection.ok());
        auto done = connection->exec(text, "exec");
        ASSERT_TRUE(done.ok()) << text;
    }

    fs::path root_;
    fs::path data_dir_;
    base::Executor executor_{base::Executor::Options{2, 16, base::Millis(1000)}};
    base::FakeClock clock_;
    ExecutorLog log_;
    std::unique_ptr<platform::FakeShell> shell_;
    std::shared_ptr<plugins::Dialogs> dialogs_;  // none unless a test sets them before run_app
};

}  // namespace talvoy::app::testing
