/*
 * Cuts the bytes of a file descriptor into length-prefixed records: next() reads a header and then
 * its body through read_fully(), so the descriptor must stand at a record boundary when next() is
 * called.
 */
#include "frame_stream.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace clipwright {

Result<std::size_t> FrameStream::read_fully(std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(fd_, data + done, size - done);
        // A signal can interrupt read() before any byte has arrived, so the same request is
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::string("Cannot read the frame stream: ") + std::strerror(errno));
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

Result<std::optional<std::vector<std::uint8_t>>> FrameStream::next() {
    using Frame = std::optional<std::vector<std::uint8_t>>;
    std::uint8_t header[4];
    CW_ASSIGN(std::size_t got, read_fully(header, 4));
    if (got < 4) return Frame{};
    // The bytes 00 01 00 02 give 65536 + 2 = 65538.
    std::uint32_t length = (std::uint32_t(header[0]) << 24) | (std::uint32_t(header[1]) << 16) |
                           (std::uint32_t(header[2]) << 8) | std::uint32_t(header[3]);
    if (length == 0 || length > kMaxFrameBytes) return fail("Invalid video frame");
    std::vector<std::uint8_t> bytes(length);
    CW_ASSIGN(got, read_fully(bytes.data(), length));
    if (got < length) return Frame{};
    return Frame{std::move(bytes)};
}

}  // namespace clipwright
