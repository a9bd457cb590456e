// A minimal reader of the protocol-buffer wire format: enough to walk an Android bundle's
// compiled manifest without its schema. Byte fields are slices of the input, never copies.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace talvoy::build_files {

struct Fixed {};  // a 32-bit or 64-bit fixed-width value; its bits are not kept

// One field value: a varint, a slice of the message, or a fixed-width value.
using Proto = std::variant<std::uint64_t, std::string_view, Fixed>;
using ProtoField = std::pair<std::uint64_t, Proto>;

// Reads one varint at the front of `cursor` and moves the cursor past it.
Result<std::uint64_t> varint(std::string_view& cursor);

// The fields of one message read one at a time, none of them kept: a message of millions of
// tiny fields costs no memory to walk.
class ProtoReader {
public:
    explicit ProtoReader(std::string_view message) : rest_(message) {}
    bool done() const { return rest_.empty(); }
    // The next field; the slice points into the message.
    Result<ProtoField> next();

private:
    std::string_view rest_;
};

// Calls `each(number, value)` for every field in order; fails where proto_fields would, after
// the fields before the fault.
template <class Each>
Result<void> for_each_field(std::string_view message, Each&& each) {
    for (ProtoReader reader(message); !reader.done();) {
        TALVOY_TRY(const auto field, reader.next());
        each(field.first, field.second);
    }
    return {};
}

// The fields of one message in their order. The slices point into `message`.
Result<std::vector<ProtoField>> proto_fields(std::string_view message);

}  // namespace talvoy::build_files
