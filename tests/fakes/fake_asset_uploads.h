// The asset library's uploads on top of a FakeAppStoreConnect: each app's library, its images
// and videos listed in pages, the reservation whose parts go to a host of their own, the commit
// (the parts joined and checked against the reserved size) and the processing that follows;
// and a host that serves exported creatives for download.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "fakes/fake_app_store_connect.h"

namespace talvoy::fakes {

// Serve both hosts with the App Store Connect fake (FakeAppStoreConnect's extra hosts).
inline constexpr const char* kAssetPartHost = "asset-parts.example.com";
inline constexpr const char* kCreativeHost = "exports.example-cdn.net";

class FakeAssetUploads {
public:
    struct Asset {
        std::string id, library_id;
        bool video = false;
        json::Json attributes;  // category, fileName, fileSize, referenceName, ...
        std::string state = "AWAITING_UPLOAD";
        std::map<std::size_t, std::string> parts;  // by operation index
        bool committed = false;
        int polls_left = 0;  // "PROCESSING" answers left once committed
    };

    explicit FakeAssetUploads(FakeAppStoreConnect& asc);

    // Bytes per upload operation of a new reservation.
    void set_part_size(std::uint64_t size);
    // How many reads answer "PROCESSING" after a commit, then the final state with its details
    // (objects with "code" and "description", as Apple gives them).
    void set_processing(int pending_polls, std::string final_state = "COMPLETE",
                        json::Json state_details = json::Json::array());
    // An asset already in the library (a reservation of an earlier run); answers its id.
    std::string add_asset(Asset asset);
    void set_state(const std::string& id, std::string state);
    void remove_asset(const std::string& id);
    // Bytes answered at https://<kCreativeHost><path>.
    void serve(const std::string& path, std::string bytes);

    std::vector<Asset> assets() const;
    static std::string library_id(const std::string& app_id) { return "lib-" + app_id; }

private:
    Answer list(const RecordedRequest& request, bool video);
    Answer reserve(const RecordedRequest& request, bool video);
    Answer read(const RecordedRequest& request, bool video);
    Answer commit(const RecordedRequest& request);
    Answer receive_part(const RecordedRequest& request);
    json::Json resource(const Asset& asset) const;
    Asset* find(const std::string& id, bool video);

    FakeAppStoreConnect& asc_;
    mutable std::mutex mutex_;
    std::uint64_t part_size_ = 1 << 20;
    int pending_polls_ = 0;
    std::string final_state_ = "COMPLETE";
    json::Json final_details_ = json::Json::array();
    std::vector<Asset> assets_;
    std::map<std::string, std::string> served_;
    int next_id_ = 1;
};

}  // namespace talvoy::fakes
