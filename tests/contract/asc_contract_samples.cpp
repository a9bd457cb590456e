// Runs the App Store Connect operations against the fake and writes what crossed the wire (the
// client's request bodies and the fake's answers) as samples for the schema check in
// asc.test.mjs, which validates them against the schemas of Apple's published API description.
#include <fstream>
#include <iostream>

#include "asc/apps.h"
#include "asc/test_support.h"

using namespace talvoy;

namespace {

std::string schema_of(const fakes::RecordedRequest& request, bool answer) {
    if (!answer) return request.method == "POST" && request.path == "/v1/appStoreVersions"
                            ? "AppStoreVersionCreateRequest" : "";
    if (request.answered_status >= 400) return "ErrorResponse";
    if (request.path == "/v1/apps") return "AppsResponse";
    if (request.path.ends_with("/appStoreVersions") && request.method == "GET") return "AppStoreVersionsResponse";
    if (request.path == "/v1/appStoreVersions" && request.method == "POST") return "AppStoreVersionResponse";
    if (request.path == "/v1/bundleIds") return "BundleIdsResponse";
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: asc_contract_samples <output file>\n";
        return 2;
    }
    const std::string pem = asc::test::new_p8_key();
    fakes::FakeAppStoreConnect fake(asc::test::authority());
    fake.trust_key(asc::test::kKeyId, pem);
    fake.set_page_size(2);
    fake.add_app({"6446000001", "Tide", "com.example.tide", "", "en-US"});
    fake.add_app({"6446000002", "Moon", "com.example.moon", "", "en-GB"});
    fake.add_app({"6446000003", "Star", "com.example.star", "", "de-DE"});
    fakes::FakeAppStoreConnect::Version released;
    released.id = "v1";
    released.app_id = "6446000001";
    released.version_string = "1.0";
    released.app_store_state = "READY_FOR_SALE";
    released.app_version_state = "READY_FOR_DISTRIBUTION";
    fake.add_version(released);
    fake.add_bundle_id({"b1", "com.example.tide.widget", "WIDGETSEED", "", "IOS"});
    fake.add_bundle_id({"b2", "com.example.tide", "A1B2C3D4E5", "", "IOS"});

    platform::MemorySecretStore secrets;
    const std::string reference = vault::new_reference(vault::kAscPrefix);
    const json::Json secret = {{"keyType", "team"}, {"keyId", asc::test::kKeyId},
                               {"issuerId", asc::test::kIssuer}, {"privateKeyPem", pem}};
    if (!vault::set_secret(secrets, reference, json::compact(secret)).ok()) return 1;
    base::FakeClock clock;
    clock.set_auto_advance(true);
    const asc::Environment env{secrets, fake.network(), clock};

    bool ok = asc::list_apps(env, reference).ok();
    ok = asc::list_versions(env, {reference, "6446000001"}).ok() && ok;
    ok = asc::create_version(env, {reference, "6446000001", "1.1", "\u00a9 2026 Tide"}).ok() && ok;
    ok = !asc::create_version(env, {reference, "6446000001", "1.2", "\u00a9 2026 Tide"}).ok() && ok;  // 409
    ok = asc::team_id(env, {reference, "com.example.tide"}).ok() && ok;
    if (!ok) {
        std::cerr << "asc_contract_samples: an operation did not behave as expected\n";
        return 1;
    }

    json::Json samples = json::Json::array();
    for (const auto& request : fake.server().requests()) {
        const std::string name = request.method + " " + request.path;
        if (const auto schema = schema_of(request, false); !schema.empty())
            samples.push_back({{"name", name + " (request)"}, {"schema", schema}, {"document", request.json()}});
        if (const auto schema = schema_of(request, true); !schema.empty()) {
            samples.push_back({{"name", name + " (" + std::to_string(request.answered_status) + ")"},
                               {"schema", schema},
                               {"document", *json::parse(request.answered_body)}});
        }
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << json::pretty(samples);
    return out ? 0 : 1;
}
