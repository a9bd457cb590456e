// Shared pieces of the video tests: outside tools run without a shell, JPEG frames made with
// Debian's ffmpeg, and stand-in renderers written as small scripts.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "creative_video/transfer.h"
#include "fakes/fake_object_storage.h"

extern char** environ;

namespace talvoy::creative_video::testing {

// Runs a program found on PATH; answers its exit status (-1 when it could not run or was killed).
// Standard output goes to `out` when given.
inline int run_tool(std::vector<std::string> argv, const std::filesystem::path& out = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// `count` JPEG frames of a moving test picture, in order.
inline std::vector<std::string> jpeg_frames(const std::filesystem::path& folder, int count,
                                            const std::string& size = "180x320") {
    std::filesystem::create_directories(folder);
    const int status = run_tool({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                 "testsrc=size=" + size + ":rate=30", "-frames:v", std::to_string(count), "-q:v",
                                 "3", (folder / "f%03d.jpg").string()});
    EXPECT_EQ(status, 0) << "ffmpeg could not make the frames";
    std::vector<std::string> frames;
    for (int i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.jpg", i);
        frames.push_back(read_text(folder / name));
    }
    return frames;
}

// An executable script at `path` with `body` after the shebang line.
inline std::filesystem::path script(const std::filesystem::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// The film input the page sends for `seconds` of frames in one card scene, without music.
inline std::string card_input(double seconds, int width = 180, int height = 320) {
    return R"({"width":)" + std::to_string(width) + R"(,"height":)" + std::to_string(height) +
           R"(,"fps":30,"store":"apple","scenes":[{"kind":"card","url":"","duration":)" + std::to_string(seconds) +
           R"(,"trimStart":0,"volume":1,"motion":"none","transition":"cut"}],"music":null})";
}

// How many TCP connections that the server on 127.0.0.1:`port` accepted are still established
// (from /proc/net/tcp): a connection the client dropped leaves that state at once.
inline int established_connections(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    int count = 0;
    char local_port[8];
    std::snprintf(local_port, sizeof local_port, "%04X", static_cast<unsigned>(port));
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local.size() > 5 && local.substr(local.size() - 4) == local_port && state == "01") ++count;
    }
    return count;
}

// A test with the object-storage fake and a transfer client that reaches it.
class StorageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { authority_ = new fakes::TestAuthority(); }
    static void TearDownTestSuite() {
        delete authority_;
        authority_ = nullptr;
    }

    static inline fakes::TestAuthority* authority_ = nullptr;
    fakes::FakeObjectStorage storage{*authority_};
    std::shared_ptr<const http::Client> client = Transfers(storage.network()).client().value();
};

}  // namespace talvoy::creative_video::testing
