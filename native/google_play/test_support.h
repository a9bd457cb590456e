// Shared set-up of the Google Play tests: one test authority per process, a fake Google Play
// trusting one RSA key, an in-memory secret store holding that key's file, a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/clock.h"
#include "base/encoding.h"
#include "jobs/bindings.h"
#include "jobs/clock.h"
#include "jobs/schema.h"
#include "fakes/fake_google_play.h"
#include "fakes/test_authority.h"
#include "google_play/client.h"
#include "google_play/normalize.h"
#include "platform/memory_secret_store.h"
#include "vault/vault.h"

namespace talvoy::google_play::test {

inline fakes::TestAuthority& authority() {
    static fakes::TestAuthority instance;
    return instance;
}

// One RSA key for the whole process (generation is slow), as unencrypted PKCS #8 PEM.
inline const std::string& rsa_pem() {
    static const std::string pem = fakes::private_key_pem(EVP_RSA_gen(2048));
    return pem;
}

// A flat RGB PNG of w × h in one grey level.
inline std::string png(int w, int h, int level = 128) {
    VIPS_INIT("talvoy-test");
    return write_png((vips::VImage::black(w, h, vips::VImage::option()->set("bands", 3)) + level).cast(VIPS_FORMAT_UCHAR));
}

inline constexpr const char* kPackage = "com.example.app";
inline constexpr const char* kEmail = "publisher@example-project.iam.gserviceaccount.com";

inline std::string key_file(const std::string& token_uri = fakes::kGoogleTokenUri) {
    json::Json key = {{"type", "service_account"}, {"project_id", "example-project"},
                      {"private_key_id", "0123abcd"}, {"private_key", rsa_pem()},
                      {"client_email", kEmail}, {"client_id", "1234"}, {"token_uri", token_uri}};
    return json::compact(key);
}

class PlayTest : public ::testing::Test {
protected:
    PlayTest() {
        clock_.set_auto_advance(true);
        fake_.trust_key(rsa_pem());
        fakes::FakeGooglePlay::App app;
        app.details = {{"defaultLanguage", "en-US"}, {"contactEmail", "dev@example.com"}};
        app.listings["de-DE"] = {{"language", "de-DE"}, {"title", "Beispiel"}, {"shortDescription", "kurz"},
                                 {"fullDescription", "lang"}, {"video", ""}};
        app.listings["en-US"] = {{"language", "en-US"}, {"title", "Example"}, {"shortDescription", "short"},
                                 {"fullDescription", "long"}, {"video", ""}};
        fake_.set_app(kPackage, app);
    }

    Environment env() { return Environment{secrets_, fake_.network(), clock_}; }

    std::string store(const std::string& text = key_file()) {
        const auto reference = vault::new_reference(vault::kGooglePlayPrefix);
        EXPECT_TRUE(vault::set_secret(secrets_, reference, text).ok());
        return reference;
    }
    PlayClient client(const std::string& text = key_file()) {
        auto loaded = PlayClient::load(env(), store(text));
        if (!loaded) throw std::runtime_error(loaded.error());
        return std::move(*loaded);
    }
    // "METHOD path" of every request to the API host, in order.
    std::vector<std::string> api_log() {
        std::vector<std::string> out;
        for (const auto& r : fake_.server().requests())
            if (r.host == fakes::kPlayApiHost) out.push_back(r.method + " " + r.path + (r.query.empty() ? "" : "?" + r.query));
        return out;
    }
    std::size_t token_requests() {
        std::size_t count = 0;
        for (const auto& r : fake_.server().requests()) count += r.host == fakes::kGoogleTokenHost;
        return count;
    }

    platform::MemorySecretStore secrets_;
    base::FakeClock clock_;
    fakes::FakeGooglePlay fake_{authority()};
};

// With a jobs store in a private folder, the project bound to a stored key, and artifacts
// served by the fake's artifact host.
class PlayJobsTest : public PlayTest {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("talvoy-play-" + base::uuid_v4());
        std::filesystem::create_directories(folder_);
        db_ = folder_ / std::string(jobs::kDatabaseFileName);
        jobs::set_clock(&clock_);
        ASSERT_TRUE(jobs::initialize(db_).ok());
        credential_ = store();
        ASSERT_TRUE(jobs::bind_play_project(db_, kProject, credential_).ok());
    }
    void TearDown() override {
        jobs::set_clock(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Serves `bytes` at https://<artifact host>/<name> and answers that address.
    std::string artifact_url(const std::string& name, std::string bytes) {
        fake_.put_file(fakes::kArtifactHost, "/" + name, std::move(bytes));
        return std::string("https://") + fakes::kArtifactHost + "/" + name;
    }

    static constexpr const char* kProject = "project-1";
    std::filesystem::path folder_, db_;
    std::string credential_;
};

inline const std::string kV3 = "/androidpublisher/v3/applications/com.example.app";

}  // namespace talvoy::google_play::test
