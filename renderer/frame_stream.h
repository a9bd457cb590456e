// The frame stream of stream mode: records of a 4-byte big-endian length and an encoded picture.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "result.h"

namespace clipwright {

inline constexpr std::uint32_t kMaxFrameBytes = 1u << 26;

class FrameStream {
public:
    explicit FrameStream(int fd) : fd_(fd) {}

    // The next record's picture bytes; nothing at the end of the input (also inside a record).
    // Fails with "Invalid video frame" for a length of 0 or above 2^26.
    Result<std::optional<std::vector<std::uint8_t>>> next();

private:
    // Reads until `size` bytes arrived or the input ended; returns the count read.
    Result<std::size_t> read_fully(std::uint8_t* data, std::size_t size);

    int fd_;
};

}  // namespace clipwright
