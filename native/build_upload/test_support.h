// Shared set-up of the build upload tests: a jobs store, the App Store Connect fake with its
// build uploads and upload host, a key it trusts, and .ipa fixtures.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "asc/test_support.h"
#include "base/files.h"
#include "base/testing.h"
#include "build_files/test_support.h"
#include "build_upload/prepare.h"
#include "fakes/fake_build_uploads.h"
#include "jobs/build_uploads.h"
#include "jobs/native_jobs.h"
#include "jobs/schema.h"

namespace talvoy::build_upload::testing {

namespace fs = std::filesystem;
using json::Json;

using base::testing::tool_digest;

class UploadTest : public ::testing::Test {
protected:
    UploadTest() {
        clock_.set_auto_advance(true);
        fake_.trust_key(asc::test::kKeyId, pem_);
    }
    void SetUp() override { ASSERT_TRUE(jobs::initialize(db_).ok()); }

    asc::Environment env() { return asc::Environment{secrets_, fake_.network(), clock_}; }
    std::string store_key() {
        const auto reference = vault::new_reference(vault::kAscPrefix);
        const Json secret = {{"keyType", "team"}, {"keyId", asc::test::kKeyId}, {"issuerId", asc::test::kIssuer},
                             {"privateKeyPem", pem_}};
        EXPECT_TRUE(vault::set_secret(secrets_, reference, json::compact(secret)).ok());
        return reference;
    }
    // An .ipa whose Info.plist names version 1.2, build `build` and com.example.demo, padded
    // with a stored entry so the archive has `padding` more bytes.
    fs::path ipa(const std::string& name, const char* build = "7", std::size_t padding = 200) {
        std::vector<std::pair<std::string, plist_t>> items = {
            {"CFBundleShortVersionString", plist_new_string("1.2")},
            {"CFBundleIdentifier", plist_new_string("com.example.demo")}};
        if (build != nullptr) items.emplace_back("CFBundleVersion", plist_new_string(build));
        const fs::path path = temp_.path() / name;
        build_files::testing::write_zip(path, {{"Payload/Demo.app/Info.plist", build_files::testing::info_plist(items, false)},
                                               {"Payload/Demo.app/Demo", std::string(padding, 'b')}});
        return path;
    }
    StartBuildUploadInput input(const fs::path& path) {
        StartBuildUploadInput in;
        in.credential_id = store_key();
        in.store = "apple";
        in.app = "1234567890";
        in.path = path.string();
        return in;
    }
    // Prepares and stores an upload with its job, as the command does.
    jobs::StartedBuildUpload start(const StartBuildUploadInput& in) {
        auto prepared = prepare(in);
        EXPECT_TRUE(prepared) << (prepared ? "" : prepared.error());
        auto started = jobs::start_build_upload(db_, to_json(prepared->upload), prepared->job_type);
        EXPECT_TRUE(started) << (started ? "" : started.error());
        return *started;
    }
    jobs::NativeJob job(const std::string& id) { return *jobs::get(db_, id); }
    std::string record(const std::string& upload_id) { return json::compact(*jobs::load_build_upload(db_, upload_id)); }
    std::vector<fakes::RecordedRequest> log() { return fake_.server().requests(); }
    // "METHOD /path" of every request, in order.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        for (const auto& r : log()) out.push_back(r.method + " " + r.path);
        return out;
    }

    base::testing::TempFolder temp_;
    fs::path db_ = temp_.path() / "jobs.sqlite3";
    std::string pem_ = asc::test::new_p8_key();
    platform::MemorySecretStore secrets_;
    base::FakeClock clock_;
    fakes::FakeAppStoreConnect fake_{asc::test::authority(), {fakes::kAscUploadHost}};
    fakes::FakeBuildUploads uploads_{fake_};
};

}  // namespace talvoy::build_upload::testing
