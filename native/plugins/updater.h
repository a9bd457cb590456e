// The updater plug-in: asks the update endpoint for its manifest, offers a newer version as a
// resource the page holds by id, downloads the package in pieces with progress events,
// verifies its minisign signature against the configured public key and installs it over the
// program files. A program installed by the system's package manager is only told of newer
// versions: its folder belongs to the package manager. Blocking calls: the shell runs them off
// the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "http/client.h"

namespace talvoy::plugins {

class DownloadFile;

// Who replaces the program files. The Debian package installs `kPackageMarker` beside the
// program, so there the package manager does; an unpacked build, or the folder the update
// package was installed into, is updated by the updater.
enum class InstalledBy { updater, package };
inline constexpr const char* kPackageMarker = "installed-by-package";
InstalledBy installed_by(const std::filesystem::path& program_folder);

// What a package install answers to a download or install.
inline constexpr const char* kUpdateByPackage =
    "Talvoy was installed from its Debian package. Update it with your system's software updates or "
    "`sudo apt install talvoy`.";

struct UpdaterSettings {
    std::vector<std::string> endpoints;  // manifest addresses, tried in order
    std::string pubkey;                  // base64 of the minisign public-key file
    std::string current_version;         // "0.4.0"
    std::filesystem::path install_folder;  // where the program files are replaced
    InstalledBy installed_by = InstalledBy::updater;
    std::string main_program = "talvoy";   // the file every package must hold
    std::string platform;                  // manifest key; current_platform() when empty
    http::Network network;
    std::size_t piece_size = std::size_t{4} << 20;  // bytes asked for per request
    std::uint64_t max_package = std::uint64_t{1} << 30;  // a larger package is refused
    std::filesystem::path download_folder;  // where the package is written as it arrives; the temporary folder when empty
    std::chrono::milliseconds piece_timeout{std::chrono::minutes(5)};
};

// The offer the page receives from "check".
struct UpdateOffer {
    std::uint32_t rid = 0;
    std::string current_version;
    std::string version;
    std::optional<std::string> date;
    std::string body;
    json::Json raw_json;
    InstalledBy installed_by = InstalledBy::updater;

    // {rid, currentVersion, version, date, body, rawJson, installedBy: "updater" | "package"}
    json::Json to_json() const;
};

// Download events, in order: Started once, Progress per piece, Finished once.
struct DownloadEvent {
    enum class Kind { Started, Progress, Finished };
    Kind kind = Kind::Started;
    std::optional<std::uint64_t> content_length;  // Started
    std::uint64_t chunk_length = 0;               // Progress

    // {"event":"Started","data":{"contentLength":N}} and the like.
    json::Json to_json() const;
};
using DownloadEvents = std::function<void(const DownloadEvent&)>;

// Settings from the configuration's "updater" plug-in object ({"endpoints": [...], "pubkey"}),
// the running version and the folder of the running program (which also says who installed it).
Result<UpdaterSettings> updater_settings(const json::Json& plugin_settings, std::string current_version,
                                         std::filesystem::path install_folder);

// The folder that holds the running executable.
Result<std::filesystem::path> running_program_folder();

class Updater {
public:
    explicit Updater(UpdaterSettings settings);

    // Asks the endpoints for the manifest; nothing when it offers no newer version.
    Result<std::optional<UpdateOffer>> check(std::chrono::milliseconds timeout);

    // Downloads and verifies the offered package and keeps it with the offer. Refused before
    // anything is downloaded when the package manager owns the program or its folder cannot be
    // written.
    Result<void> download(std::uint32_t rid, const DownloadEvents& events);
    // Installs the package that `download` kept (refused like `download`).
    Result<void> install(std::uint32_t rid);
    Result<void> download_and_install(std::uint32_t rid, const DownloadEvents& events);

    // Frees an offer ("core:resources|close"); false when the id is unknown.
    bool close(std::uint32_t rid);

private:
    struct Update;
    std::shared_ptr<Update> find(std::uint32_t rid);
    Result<void> can_install() const;
    Result<DownloadFile> fetch_package(const Update& update, const DownloadEvents& events);

    UpdaterSettings settings_;
    std::mutex mutex_;
    std::uint32_t next_rid_ = 1;
    std::map<std::uint32_t, std::shared_ptr<Update>> updates_;
};

}  // namespace talvoy::plugins
