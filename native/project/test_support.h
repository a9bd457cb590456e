// A throw-away folder for the project tests, with small helpers to lay out trees.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <vips/vips8>

#include "base/encoding.h"
#include "system/raster.h"

namespace talvoy::project::testing {

namespace fs = std::filesystem;

// A picture encoded in memory, in the format the suffix names (".png", ".jpg[Q=98]", ...).
inline std::string encoded(const vips::VImage& image, const char* format) {
    void* buffer = nullptr;
    std::size_t length = 0;
    image.write_to_buffer(format, &buffer, &length);
    std::string out(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return out;
}

class TempTree : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() / ("talvoy-project-" + base::uuid_v4());
        fs::create_directories(base_);
        base_ = fs::canonical(base_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }

    // Writes `text` at `relative` below the base folder, making its folders.
    fs::path put(const fs::path& relative, const std::string& text = "x") {
        const fs::path path = base_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // A file of `size` bytes without writing them.
    fs::path sparse(const fs::path& relative, std::uintmax_t size) {
        const fs::path path = put(relative, "");
        fs::resize_file(path, size);
        return path;
    }
    fs::path link(const fs::path& relative, const fs::path& target) {
        const fs::path path = base_ / relative;
        fs::create_directories(path.parent_path());
        fs::create_symlink(target, path);
        return path;
    }
    // A flat picture of the given size, in the format the extension names.
    fs::path picture(const fs::path& relative, int width, int height, int bands = 3) {
        system::raster::start();
        const fs::path path = base_ / relative;
        fs::create_directories(path.parent_path());
        (vips::VImage::black(width, height, vips::VImage::option()->set("bands", bands)) + 90)
            .cast(VIPS_FORMAT_UCHAR)
            .write_to_file(path.c_str());
        return path;
    }
    static std::string slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static unsigned mode_of(const fs::path& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode & 07777;
    }

    fs::path base_;
};

}  // namespace talvoy::project::testing
