// The launch screen of a linked project: what the project already has (Expo, Flutter and iOS
// set-up), its best logo, writing the generated files, and running the Flutter generator.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"

namespace talvoy::project::splash {

namespace fs = std::filesystem;

inline constexpr std::uint64_t kTextLimit = 1'048'576;
inline constexpr std::uint64_t kLogoLimit = 20'971'520;
inline constexpr int kLogoSide = 1024;
inline constexpr std::size_t kOutputLines = 12;

struct SplashFile {
    std::string path;
    std::optional<std::string> content;
};

struct SplashScan {
    std::vector<SplashFile> app_json;
    std::vector<std::string> app_config;
    std::vector<SplashFile> pubspec;
    std::vector<SplashFile> splash_yaml;
    std::vector<SplashFile> storyboards;
    std::vector<std::string> asset_catalogs;
    json::Json to_json() const;
};

struct WriteFile {
    std::string path;
    std::optional<std::string> text;
    std::optional<std::string> base64;
};
// An object {"path", "text"?, "base64"?} or the array [path, text, base64].
Result<WriteFile> read_write_file(const json::Json& value);

SplashScan scan(const fs::path& root);
std::optional<std::string> read_text(const fs::path& root, const fs::path& file);

std::optional<int> logo_rank(std::string_view lower_name);
std::optional<std::string> logo_data_url(const fs::path& file);
std::optional<std::string> find_logo(const fs::path& root, const std::vector<std::string>& preferred);

Result<void> write(const fs::path& root, const std::vector<WriteFile>& files);

// How the generator is started; tests shorten the limit and put another program in place.
struct FlutterRun {
    fs::path program = "/bin/sh";
    std::vector<std::string> arguments{"-lc", "dart run flutter_native_splash:create"};
    base::Millis limit{300'000};
    base::Millis poll{200};
    fs::path log_folder = fs::temp_directory_path();
    base::Clock* clock = nullptr;  // null: the system clock
};

// Runs the generator in the project (or its app folder) and answers the last lines it printed.
Result<std::string> run_flutter(const fs::path& root, std::string_view app_dir, const FlutterRun& run = {});

}  // namespace talvoy::project::splash
