// Shared pieces of the benchmarks: a large sample file of random bytes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "base/encoding.h"

namespace talvoy::base {

inline constexpr std::size_t kBenchFileSize = 256u << 20;

// A 256 MiB file of random bytes, made once per process and removed at exit.
inline const std::filesystem::path& bench_sample_file() {
    struct Sample {
        std::filesystem::path path;
        Sample() {
            path = std::filesystem::temp_directory_path() / ("talvoy-bench-" + uuid_v4() + ".bin");
            const std::string block = random_bytes(1 << 20);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            for (std::size_t written = 0; written < kBenchFileSize; written += block.size())
                if (::write(fd, block.data(), block.size()) < 0) break;
            ::close(fd);
        }
        ~Sample() { std::filesystem::remove(path); }
    };
    static Sample sample;
    return sample.path;
}

}  // namespace talvoy::base
