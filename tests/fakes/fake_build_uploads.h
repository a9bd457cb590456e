// App Store Connect's Build Upload resources on top of a FakeAppStoreConnect: build uploads,
// file reservations whose parts go to a separate upload host, the commit (the parts joined and
// checked against the committed MD5) and the processing that follows.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"
#include "fakes/fake_app_store_connect.h"

namespace talvoy::fakes {

// The host the upload operations point at; serve it with the App Store Connect fake
// (FakeAppStoreConnect's extra hosts).
inline constexpr const char* kAscUploadHost = "uploads.appstoreconnect-delivery.net";

class FakeBuildUploads {
public:
    struct BuildUpload {
        std::string id, app_id, version, build_number;
        std::string state = "AWAITING_UPLOAD";
        int polls_left = 0;  // pending answers left once processing began
    };
    struct File {
        std::string id, build_upload_id, name;
        std::uint64_t size = 0;
        std::map<std::size_t, std::string> parts;  // by operation index
        bool committed = false;
    };

    explicit FakeBuildUploads(FakeAppStoreConnect& asc);

    // Bytes per upload operation of a new reservation.
    void set_part_size(std::uint64_t size);
    // Lists a new reservation's operations last part first (Apple promises no order).
    void set_operations_reversed(bool reversed);
    // How many polls answer "PROCESSING" after a commit, and the state that follows with its
    // errors (Apple's {"code", "description"} objects).
    void set_processing(int pending_polls, std::string final_state = "COMPLETE",
                        json::Json errors = json::Json::array());

    std::vector<BuildUpload> build_uploads() const;
    std::vector<File> files() const;

private:
    Answer create(const RecordedRequest& request);
    Answer reserve(const RecordedRequest& request);
    Answer receive_part(const RecordedRequest& request);
    Answer commit(const RecordedRequest& request);
    Answer read(const RecordedRequest& request);
    json::Json resource(const BuildUpload& upload) const;

    mutable std::mutex mutex_;
    std::uint64_t part_size_ = 5 * 1024 * 1024;
    bool reversed_ = false;
    int pending_polls_ = 0;
    std::string final_state_ = "COMPLETE";
    json::Json final_errors_ = json::Json::array();
    std::vector<BuildUpload> uploads_;
    std::vector<File> files_;
    int next_id_ = 1;
};

}  // namespace talvoy::fakes
