/*
 * Drains a GIO stream into memory in blocks of 64 KiB, keeping nothing if a read fails.
 */
#include "gtk/shell/request_body.h"

#include <cstdint>

namespace talvoy::gtk {

using platform::Bytes;

std::optional<Bytes> read_all(GInputStream* stream) {
    Bytes body;
    std::uint8_t buffer[65536];
    for (;;) {
        gsize read = 0;
        GError* error = nullptr;
        if (!g_input_stream_read_all(stream, buffer, sizeof buffer, &read, nullptr, &error)) {
            g_clear_error(&error);
            return std::nullopt;
        }
        body.insert(body.end(), buffer, buffer + read);
        // GIO's read_all fills the buffer unless the stream ends, so a short count means the end.
        if (read < sizeof buffer) return body;
    }
}

}  // namespace talvoy::gtk
