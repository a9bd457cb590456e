/*
 * Decodes the wire format by moving one string_view forward over the message: varint and take
 * check what is left, then drop what they read from its front. ProtoReader::next reads a key and
 * lets its low three bits choose how the value is read; proto_fields collects the fields that come
 * out.
 */
#include "build_files/proto.h"

namespace talvoy::build_files {
namespace {

constexpr std::string_view kTruncated = "Truncated protobuf";
constexpr std::size_t kMaxVarintBytes = 10;

Result<std::string_view> take(std::string_view& cursor, std::uint64_t count) {
    // Compared as 64 bits before the casts below, so a huge claimed length fails here instead of
    // being cut down.
    if (cursor.size() < count) return fail(std::string(kTruncated));
    auto taken = cursor.substr(0, static_cast<std::size_t>(count));
    cursor.remove_prefix(static_cast<std::size_t>(count));
    return taken;
}

}  // namespace

Result<std::uint64_t> varint(std::string_view& cursor) {
    std::uint64_t value = 0;
    // The lowest seven bits come first: AC 02 gives 0x2C + (2 << 7) = 300. The cursor moves only
    // on success.
    for (std::size_t i = 0; i < kMaxVarintBytes; ++i) {
        if (i >= cursor.size()) return fail(std::string(kTruncated));
        const auto byte = static_cast<unsigned char>(cursor[i]);
        // Of the tenth byte only bit 63 is left to fill; shifting drops the rest.
        value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) {
            cursor.remove_prefix(i + 1);
            return value;
        }
    }
    return fail("Bad protobuf varint");
}

Result<ProtoField> ProtoReader::next() {
    // Key 0x12 is field 2 with wire type 2, a length and its bytes. A failure after this point
    // leaves the key consumed, so the call cannot be repeated.
    TALVOY_TRY(const auto key, varint(rest_));
    const std::uint64_t number = key >> 3;
    switch (key & 7) {
    case 0: {
        TALVOY_TRY(const auto value, varint(rest_));
        return ProtoField(number, Proto(value));
    }
    case 1:
        TALVOY_CHECK(take(rest_, 8));
        return ProtoField(number, Proto(Fixed{}));
    case 2: {
        TALVOY_TRY(const auto length, varint(rest_));
        TALVOY_TRY(const auto bytes, take(rest_, length));
        return ProtoField(number, Proto(bytes));
    }
    case 5:
        TALVOY_CHECK(take(rest_, 4));
        return ProtoField(number, Proto(Fixed{}));
    default:
        return fail("Unsupported protobuf field");
    }
}

Result<std::vector<ProtoField>> proto_fields(std::string_view message) {
    std::vector<ProtoField> fields;
    TALVOY_CHECK(for_each_field(message, [&](std::uint64_t number, const Proto& value) {
        fields.emplace_back(number, value);
    }));
    return fields;
}

}  // namespace talvoy::build_files
