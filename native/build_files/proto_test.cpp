/*
 * Checks the protobuf reader from two sides: `varint`, which takes one number off the front of a
 * view, and `proto_fields`, which splits a whole message into numbered values. Accepted messages
 * are built with the `pb_` helpers or by hand, while the refusal tables hold raw bytes and pin the
 * exact error text. Error strings are compared in full, so rewording one in the reader means
 * changing it here too.
 */
#include <gtest/gtest.h>

#include "build_files/proto.h"
#include "build_files/test_support.h"

namespace talvoy::build_files {
namespace {

using namespace std::string_literals;

TEST(VarintTest, DecodesAndRefusesByTheWireRules) {
    struct Case {
        std::string bytes;
        std::uint64_t value;   // when `error` is empty
        std::string error;
        std::size_t left = 0;  // bytes after the varint
    };
    // Seven bits per byte, lowest group first: AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300. A
    // tenth byte that still has its continuation bit set is a bad varint, while input that ends
    // after a continuation bit is truncated.
    const std::vector<Case> cases = {
        {"\x01"s, 1, ""},
        {"\xAC\x02"s, 300, ""},
        {"\x05\x09"s, 5, "", 1},
        {"\x80\x80\x80\x80\x80\x80\x80\x80\x80\x01"s, 1ULL << 63, ""},
        {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F"s, ~0ULL, ""},  // only bit 63 of the tenth byte lands
        {"\x80\x80\x80\x80\x80\x80\x80\x80\x80\x81\x01"s, 0, "Bad protobuf varint"},
        {""s, 0, "Truncated protobuf"},
        {"\x80\x80"s, 0, "Truncated protobuf"},
    };
    for (const auto& c : cases) {
        // `varint` moves this view past what it read, so the size left over shows how many bytes
        // it took.
        std::string_view cursor = c.bytes;
        const auto read = varint(cursor);
        if (c.error.empty()) {
            ASSERT_TRUE(read) << read.error();
            EXPECT_EQ(*read, c.value);
            EXPECT_EQ(cursor.size(), c.left);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), c.error);
        }
    }
}

TEST(ProtoFieldsTest, ReadsEveryWireTypeInOrderAndBorrowsBytes) {
    // The handwritten keys are field << 3 | wire type: 0x09 is field 1 with eight fixed bytes,
    // 0x25 is field 4 with four. Field 1000 gives 8002, a key that needs two bytes.
    const std::string message = testing::pb_int(0, 7) + "\x09"s + std::string(8, 'x') + testing::pb_bytes(3, "abc") +
                                "\x25"s + std::string(4, 'y') + testing::pb_bytes(1000, "");
    const auto fields = proto_fields(message);
    ASSERT_TRUE(fields) << fields.error();
    ASSERT_EQ(fields->size(), 5u);
    EXPECT_EQ((*fields)[0].first, 0u);
    EXPECT_EQ(std::get<std::uint64_t>((*fields)[0].second), 7u);
    EXPECT_TRUE(std::holds_alternative<Fixed>((*fields)[1].second));
    const auto bytes = std::get<std::string_view>((*fields)[2].second);
    EXPECT_EQ(bytes, "abc");
    // A pointer inside `message` proves the value is a view and not a copy, so the message has to
    // outlive the fields.
    EXPECT_GE(bytes.data(), message.data());
    EXPECT_LT(bytes.data(), message.data() + message.size());
    EXPECT_EQ((*fields)[3].first, 4u);
    EXPECT_TRUE(std::holds_alternative<Fixed>((*fields)[3].second));
    EXPECT_EQ((*fields)[4].first, 1000u);
    EXPECT_TRUE(proto_fields("")->empty());
}

TEST(ProtoFieldsTest, RefusesGroupsAndShortFields) {
    // The low three bits of the first byte are the wire type, so 0x0C, 0x0E and 0x0F carry types
    // 4, 6 and 7. The short cases promise more than follows, such as five bytes with three
    // present. The literals are split because a hex escape would otherwise swallow the digits and
    // letters after it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x0B"s, "Unsupported protobuf field"},  // wire type 3, a group
        {"\x0C"s, "Unsupported protobuf field"},
        {"\x0E"s, "Unsupported protobuf field"},
        {"\x0F"s, "Unsupported protobuf field"},
        {"\x0A\x05" "abc"s, "Truncated protobuf"},
        {"\x09" "1234567"s, "Truncated protobuf"},
        {"\x0D" "123"s, "Truncated protobuf"},
        {"\x08"s, "Truncated protobuf"},
    };
    for (const auto& [bytes, error] : cases) {
        const auto fields = proto_fields(bytes);
        ASSERT_FALSE(fields);
        EXPECT_EQ(fields.error(), error);
    }
}

}  // namespace
}  // namespace talvoy::build_files
