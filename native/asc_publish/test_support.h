// Shared set-up of the publishing tests: the App Store Connect fake with a small library listing
// (one English localization, two phone screenshots placed from the asset library), a jobs store
// with the project bound to the test key, a recovery root, and small PNGs served by the image host.
#pragma once

#include <sqlite3.h>
#include <vips/vips8>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "asc/inputs.h"
#include "asc_publish/library_job.h"
#include "asc/test_support.h"
#include "base/encoding.h"
#include "base/files.h"
#include "jobs/bindings.h"
#include "jobs/native_jobs.h"
#include "jobs/schema.h"

namespace talvoy::asc::test {

namespace fs = std::filesystem;
using Fake = fakes::FakeAppStoreConnect;

// Screenshots here are 12 × 20 (phone) and 16 × 20 (tablet): the reference data's specs say so.
inline constexpr std::uint32_t kPhoneW = 12, kPhoneH = 20, kPadW = 16, kPadH = 20;

// Tied together by ids: group G67 leads to spec s67 and the iPhone display class, G13 to s13 and
// the iPad class, and the feature entry limits both groups to 10 screenshots. An id changed in one
// list has to change in the others.
inline json::Json reference_data() {
    using json::Json;
    // Minimum and maximum are the same, so each spec admits exactly one size.
    auto spec = [](const char* id, int w, int h) {
        return Json{{"specId", id},
                    {"dimensions", {{"minWidth", w}, {"maxWidth", w}, {"minHeight", h}, {"maxHeight", h}}}};
    };
    // Json::array is spelled out where a list holds objects, since bare nested braces would leave
    // the JSON library to choose between an object and an array.
    return Json{
        {"placementTypes",
         Json::array({{{"placementTypeId", "APP_SCREENSHOT"},
                       {"specMappings", Json::array({{{"placementGroupId", "G67"}, {"specs", {"s67"}}},
                                                     {{"placementGroupId", "G13"}, {"specs", {"s13"}}}})}}})},
        {"placementProfileGroups",
         Json::array({{{"placementProfileGroupId", "G67"},
                       {"displayClassId", "IPHONE_DYNAMIC_ISLAND_LARGE_DISPLAY"},
                       {"platform", "IPHONE_APP_STORE"}},
                      {{"placementProfileGroupId", "G13"}, {"displayClassId", "IPAD_13_DISPLAY"},
                       {"platform", "IPAD_APP_STORE"}}})},
        {"imageSpecs", Json::array({spec("s67", kPhoneW, kPhoneH), spec("s13", kPadW, kPadH)})},
        {"features",
         Json::array({{{"featureId", "APP_STORE_VERSIONS"},
                       {"placementPolicies",
                        Json::array({{{"placementType", "APP_SCREENSHOT"},
                                      {"groupLimits", Json::array({{{"groupIds", {"G67", "G13"}},
                                                                    {"maxCount", 10}}})}}})}}})}};
}

// The three empty strings are the fields that version_attributes sends as null.
inline ListingLocale english() {
    return {"en-US", "Tide", "Tables", "A tide table app.", "", "tide,sea", "https://tide.example/help", "", ""};
}

// Name and subtitle are left out because they belong to the app info localization. Three
// attributes are null whatever the listing holds, so a listing passed here should leave those
// texts empty.
inline json::Json version_attributes(const ListingLocale& l) {
    return {{"locale", l.locale},           {"description", l.description}, {"keywords", l.keywords},
            {"promotionalText", nullptr},   {"supportUrl", l.support_url},  {"marketingUrl", nullptr},
            {"whatsNew", nullptr}};
}

// Each new state of a job row ("status phase progress[ cancellable][ recovery][ [error]]") and
// each new text of one file, recorded whenever a test observes them (at each request of the fake).
class RowLog {
public:
    // Sets all three targets under one lock, so observe() cannot pair the new job with the old
    // file. States and texts recorded earlier are kept.
    void follow(const fs::path& db, const std::string& job_id, const fs::path& file) {
        std::lock_guard lock(mutex_);
        db_ = db;
        job_id_ = job_id;
        file_ = file;
    }
    void observe() {
        std::lock_guard lock(mutex_);
        // Requests made during set-up arrive before a job is followed, and there is no row to read
        // for them.
        if (job_id_.empty()) return;
        if (auto row = jobs::get(db_, job_id_)) {
            const std::string state = row->status + " " + row->phase + " " + json::format_double(row->progress) +
                                      (row->cancellable ? " cancellable" : "") +
                                      (row->recovery_available ? " recovery" : "") +
                                      (row->error ? " [" + *row->error + "]" : "");
            // Only the last entry is compared: many requests in one state give one entry, but a
            // state that comes back later is recorded again.
            if (states_.empty() || states_.back() != state) states_.push_back(state);
        }
        // The outer check is for a failed read, the inner one for a missing file. When the file is
        // removed, the last text simply stays the last entry.
        if (auto text = base::read_file_if_exists(file_); text && *text)
            if (texts_.empty() || texts_.back() != **text) texts_.push_back(**text);
    }
    // Returns a copy made under the lock, so the caller can walk through it while observe() goes
    // on adding.
    std::vector<std::string> states() {
        std::lock_guard lock(mutex_);
        return states_;
    }
    std::vector<std::string> texts() {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    // Guards the fields below. Each public method locks it once and calls none of the others,
    // since a std::mutex must not be locked twice by the same thread.
    std::mutex mutex_;
    fs::path db_, file_;
    std::string job_id_;
    std::vector<std::string> states_, texts_;
};

class PublishTest : public AscTest {
protected:
    // The random name keeps tests that run side by side out of each other's database and recovery
    // copies.
    PublishTest() : folder_(fs::temp_directory_path() / ("talvoy-publish-" + base::uuid_v4())) {
        // Plans expire against the jobs store's own clock, the system's.
        clock_.set_now_ms(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count());
        // SQLite does not create missing folders, so this comes before the store is initialised.
        fs::create_directories(folder_);
        db_ = folder_ / "native-jobs.sqlite3";
        // Only a name at this point; the folder appears when something creates a job's folder
        // below it.
        root_ = folder_ / "asc-recovery";
        // ASSERT_* cannot be used in a constructor, so a failed set-up throws. The store must be
        // initialised before the project can be bound in it.
        if (!jobs::initialize(db_)) throw std::runtime_error("jobs store");
        credential_ = store_team_key();
        if (!jobs::bind_project(db_, "p1", credential_)) throw std::runtime_error("binding");
        // Version v1 of app 1, in a state that App Store Connect lets clients edit. request()
        // names the same ids.
        Fake::Version version;
        version.id = "v1";
        version.app_id = "1";
        version.app_store_state = "PREPARE_FOR_SUBMISSION";
        fake_.add_version(version);
        fake_.add_app_info({"ai-1", "1"});
    }
    ~PublishTest() override {
        // This overload reports errors instead of throwing; an exception leaving a destructor
        // would end the whole test program.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // The English localization with two phone screenshots placed from the library.
    void seed_library() {
        fake_.set_reference_data(reference_data());
        fake_.add_app_info_localization({"ail-en", "ai-1", {{"locale", "en-US"}, {"name", "Tide"}, {"subtitle", "Tables"}}});
        fake_.add_version_localization({"vl-en", "v1", version_attributes(english())});
        // Each placement has an image of its own, img-en-p0 for en-p0.
        for (const char* id : {"en-p0", "en-p1"}) add_library_placement("vl-en", "G67", id, std::string("img-") + id);
    }
    // The group decides the size: G13 gives 16 × 20, any other group 12 × 20. This has to agree
    // with the specs in reference_data().
    void add_library_placement(const std::string& localization, const std::string& group, const std::string& id,
                               const std::string& image) {
        fake_.add_placement({id, localization, {{"placementType", "APP_SCREENSHOT"}, {"placementGroup", group}}, image});
        add_library_image(image, group == "G13" ? kPadW : kPhoneW, group == "G13" ? kPadH : kPhoneH);
    }
    void add_library_image(const std::string& image, std::uint32_t w, std::uint32_t h) {
        fake_.add_library_image({image,
                                 {{"fileName", image + ".png"},
                                  {"imageAsset",
                                   {{"width", w}, {"height", h},
                                    {"templateUrl", std::string("https://") + fakes::kAscImageHost + "/" + image +
                                                        "/{w}x{h}bb.{f}"}}}}});
        // Served at this one size. For img-en-p0 the path is /img-en-p0/12x20bb.png, which is what
        // the template gives for 12, 20 and png.
        fake_.serve_image("/" + image + "/" + std::to_string(w) + "x" + std::to_string(h) + "bb.png", png(9, w, h));
    }

    // A solid RGB PNG.
    static std::string png(int shade, std::uint32_t w = kPhoneW, std::uint32_t h = kPhoneH) {
        // The black image supplies the size and the three bands, new_from_image fills them with
        // the shade, and the cast and the sRGB tag make it 8-bit RGB. The shade should lie between
        // 0 and 255.
        vips::VImage image = vips::VImage::black(static_cast<int>(w), static_cast<int>(h),
                                                 vips::VImage::option()->set("bands", 3))
                                 .new_from_image({double(shade), double(shade), double(shade)})
                                 .cast(VIPS_FORMAT_UCHAR)
                                 .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        void* buffer = nullptr;
        std::size_t size = 0;
        image.write_to_buffer(".png", &buffer, &size);
        // The size is passed because PNG data contains zero bytes. The copy is made before g_free,
        // as libvips leaves the buffer to the caller to release.
        std::string out(static_cast<const char*>(buffer), size);
        g_free(buffer);
        return out;
    }

    // An artifact served at https://<image host>/render/<name>.png.
    PublishArtifactInput artifact(const std::string& locale, const std::string& type, std::uint64_t order,
                                  const std::string& name, int shade,
                                  std::optional<std::string> source_hash = std::nullopt) {
        // Only this display type gets the tablet size; any other gets the phone size.
        const bool pad = type == "APP_IPAD_PRO_3GEN_129";
        PublishArtifactInput a;
        a.locale = locale;
        a.display_type = type;
        a.url = std::string("https://") + fakes::kAscImageHost + "/render/" + name + ".png";
        a.file_name = name + ".png";
        a.checksum = std::string(64, 'a');
        a.order = order;
        a.width = pad ? kPadW : kPhoneW;
        a.height = pad ? kPadH : kPhoneH;
        a.source_hash = std::move(source_hash);
        // The image is served as soon as the artifact is built, in the size the artifact declares,
        // so a test has nothing more to set up.
        fake_.serve_image("/render/" + name + ".png", png(shade, a.width, a.height));
        return a;
    }

    // Project and credential are the pair bound in the constructor. The caller supplies the
    // fingerprint, so a test decides which listing the request refers to.
    PlanAscPublishInput request(std::vector<PublishLocaleInput> locales, std::vector<PublishArtifactInput> artifacts,
                                std::string fingerprint) {
        return {"p1", credential_, "1", "v1", std::move(fingerprint), std::move(locales), std::move(artifacts)};
    }

    // "METHOD path" per request to the API host, in order.
    std::vector<std::string> api_log(std::size_t from = 0) {
        // The start index counts all requests of the fake, those to the image and upload hosts
        // included, so take it from the full request list. An index past the end gives an empty
        // log.
        std::vector<std::string> out;
        const auto requests = fake_.server().requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            const auto& r = requests[i];
            if (r.host != fakes::kAscHost) continue;
            out.push_back(r.method + " " + r.path + (r.query.empty() ? "" : "?" + r.query));
        }
        return out;
    }

    // The rows of a query on the jobs file, each value as text.
    std::vector<std::vector<std::string>> rows(const std::string& query) {
        std::vector<std::vector<std::string>> out;
        sqlite3* db = nullptr;
        sqlite3_open(db_.c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        // A query that does not compile leaves the statement null, and the result is then empty,
        // just as for a query without rows.
        sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr);
        while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                // SQLite turns numbers into text here. The pointer is good only until the next
                // step, so the value is copied into the row at once.
                const auto* text = sqlite3_column_text(stmt, i);
                row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            out.push_back(std::move(row));
        }
        // The statement goes first, because sqlite3_close refuses to close a connection that still
        // has one open.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }

    // The database and the recovery root lie inside folder_, so removing that one folder clears
    // everything.
    fs::path folder_, db_, root_;
    std::string credential_;
};

}  // namespace talvoy::asc::test
