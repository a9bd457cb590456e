/*
 * Checks read_all on in-memory streams, both for whole bodies around the buffer size and for a
 * stream that can no longer be read.
 */
#include "gtk/shell/request_body.h"

#include <gtest/gtest.h>

#include <string>

namespace talvoy::gtk {
namespace {

GInputStream* memory_stream(const std::string& text) {
    // The bytes point into this heap string, which is deleted when the last reference to them
    // goes, so the stream may outlive the caller's text.
    auto* copy = new std::string(text);
    GBytes* bytes = g_bytes_new_with_free_func(copy->data(), copy->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, copy);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    return stream;
}

TEST(RequestBody, ReadsEveryByteAcrossBufferBoundaries) {
    // Zero must give an empty body, not a missing one. 65536 fills the buffer exactly and needs a
    // second, empty read; 200001 takes three full buffers and 3393 bytes.
    for (const std::size_t size : {std::size_t{0}, std::size_t{65536}, std::size_t{200'001}}) {
        std::string text(size, '\0');
        for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(i * 7);
        GInputStream* stream = memory_stream(text);
        const auto body = read_all(stream);
        g_object_unref(stream);
        ASSERT_TRUE(body.has_value()) << size;
        EXPECT_EQ(std::string(body->begin(), body->end()), text) << size;
    }
}

TEST(RequestBody, AFailedReadGivesNoBodyRatherThanPartOfOne) {
    GInputStream* stream = memory_stream(std::string(100, 'x'));
    // Reading from a closed stream is an error in GIO, which provides the failure.
    ASSERT_TRUE(g_input_stream_close(stream, nullptr, nullptr));
    EXPECT_FALSE(read_all(stream).has_value());
    g_object_unref(stream);
}

}  // namespace
}  // namespace talvoy::gtk
