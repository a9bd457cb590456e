#include "build_files/plist_guard.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace talvoy::build_files {
namespace {

Failure unreadable() { return fail(std::string(kPlistUnreadable)); }
Failure too_deep() { return fail(std::string(kPlistTooDeep)); }
Failure too_large() { return fail(std::string(kPlistTooLarge)); }

// ---- binary: the trailer, the offset table and the references between objects ----

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;

std::uint64_t big_endian(std::string_view bytes, std::size_t at, unsigned size) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A container's references: `count` references of the list's reference size from `at`.
struct Refs {
    std::size_t at = 0;
    std::uint64_t count = 0;
};

// What one object holds: the references of a container, or the bytes libplist allocates for the
// text of a string (a UTF-16 unit becomes up to three bytes of UTF-8) or the payload of a data.
struct Object {
    Refs refs;
    std::uint64_t bytes = 0;
};

struct BinaryPlist {
    std::string_view bytes;
    unsigned offset_size = 0;
    unsigned ref_size = 0;
    std::uint64_t objects = 0;
    std::uint64_t root = 0;
    std::uint64_t table = 0;

    Result<Object> object(std::uint64_t index) const {
        const std::uint64_t offset = big_endian(bytes, table + index * offset_size, offset_size);
        const std::uint64_t end = bytes.size() - kTrailerSize;
        if (offset >= end) return unreadable();
        const auto marker = static_cast<unsigned char>(bytes[offset]);
        const unsigned type = marker >> 4;
        const bool container = type == 0xA || type == 0xC || type == 0xD;  // array, set, dictionary
        if (!container && type != 0x4 && type != 0x5 && type != 0x6) return Object{};  // data, ASCII, UTF-16
        std::uint64_t count = marker & 0xF;
        std::uint64_t at = offset + 1;
        if (count == 0xF) {  // the count follows as an integer object
            if (at >= end) return unreadable();
            const auto int_marker = static_cast<unsigned char>(bytes[at]);
            const unsigned width = 1u << (int_marker & 0xF);
            if (int_marker >> 4 != 1 || width > 8 || end - at - 1 < width) return unreadable();
            count = big_endian(bytes, at + 1, width);
            at += 1 + width;
        }
        const std::uint64_t room = end - at;
        if (type == 0x6) {
            if (count > room / 2) return unreadable();
            return Object{{}, count * 3};
        }
        if (!container) {
            if (count > room) return unreadable();
            return Object{{}, count};
        }
        const std::uint64_t refs = room / ref_size;
        if (count > refs || (type == 0xD && count > refs / 2)) return unreadable();
        return Object{{static_cast<std::size_t>(at), type == 0xD ? count * 2 : count}, 0};
    }
};

Result<BinaryPlist> read_trailer(std::string_view bytes) {
    if (bytes.size() < kBinaryMagic.size() + kTrailerSize) return unreadable();
    const std::size_t trailer = bytes.size() - kTrailerSize;
    BinaryPlist list{bytes,
                     static_cast<unsigned char>(bytes[trailer + 6]),
                     static_cast<unsigned char>(bytes[trailer + 7]),
                     big_endian(bytes, trailer + 8, 8),
                     big_endian(bytes, trailer + 16, 8),
                     big_endian(bytes, trailer + 24, 8)};
    if (list.offset_size < 1 || list.offset_size > 8 || list.ref_size < 1 || list.ref_size > 8) return unreadable();
    if (list.objects == 0 || list.root >= list.objects) return unreadable();
    if (list.objects > kMaxPlistValues) return too_large();
    if (list.table < kBinaryMagic.size() || list.table > trailer ||
        (trailer - list.table) / list.offset_size < list.objects)
        return unreadable();
    return list;
}

// What a subtree costs once libplist has built it, a shared object counted at every use.
struct Cost {
    std::uint64_t values = 1;
    std::uint64_t bytes = 0;
    std::size_t height = 1;

    void add_child(const Cost& child) {
        values += child.values;
        bytes += child.bytes;
        height = std::max(height, child.height + 1);
    }
};

Result<void> within_limits(const Cost& cost) {
    if (cost.height > kMaxPlistDepth) return too_deep();
    if (cost.values > kMaxPlistValues || cost.bytes > kMaxPlistBytes) return too_large();
    return {};
}

// One container being walked: its references still to visit, and what its subtree costs so far.
struct Frame {
    std::uint64_t object;
    Refs left;
    Cost cost;
};

// Walks the object graph from the root without recursion, once per object: the nesting, the
// number of values and the bytes of text and data as libplist would build them.
Result<void> check_binary(std::string_view bytes) {
    TALVOY_TRY(const auto list, read_trailer(bytes));
    enum class Seen : std::uint8_t { no, open, done };
    std::vector<Seen> seen(list.objects, Seen::no);
    std::vector<Cost> costs(list.objects);

    std::vector<Frame> stack;
    TALVOY_TRY(const auto root, list.object(list.root));
    stack.push_back({list.root, root.refs, Cost{1, root.bytes, 1}});
    seen[list.root] = Seen::open;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.left.count == 0) {
            const Frame done = frame;
            stack.pop_back();
            seen[done.object] = Seen::done;
            costs[done.object] = done.cost;
            if (stack.empty()) return within_limits(done.cost);
            stack.back().cost.add_child(done.cost);
        } else {
            const std::uint64_t child = big_endian(bytes, frame.left.at, list.ref_size);
            frame.left.at += list.ref_size;
            --frame.left.count;
            if (child >= list.objects || seen[child] == Seen::open) return unreadable();  // out of range, or a loop
            if (seen[child] == Seen::no) {
                TALVOY_TRY(const auto object, list.object(child));
                if (object.refs.count > 0) {
                    if (stack.size() >= kMaxPlistDepth) return too_deep();
                    seen[child] = Seen::open;
                    stack.push_back({child, object.refs, Cost{}});
                    continue;
                }
                seen[child] = Seen::done;
                costs[child] = Cost{1, object.bytes, 1};
            }
            frame.cost.add_child(costs[child]);
        }
        TALVOY_CHECK(within_limits(stack.back().cost));
    }
    return {};
}

// ---- XML: the elements' nesting ----
//
// Read so that no tag libplist may see is missed: a tag, a closing tag, a comment, CDATA, a
// declaration or a processing instruction all end at the first '>' (a '>' inside a quoted value
// or a comment then ends it early, and what follows is looked at as markup). What this counts
// as extra can only refuse a list, never let a deeper one through.

std::string_view tag_name(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && std::string_view(" \t\r\n/>").find(text[end]) == std::string_view::npos) ++end;
    return text.substr(from, end - from);
}

Result<void> check_xml(std::string_view text) {
    std::vector<std::string_view> open;
    std::size_t elements = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const std::size_t end = text.find('>', at);
        if (end == std::string_view::npos) return unreadable();
        const auto tag = text.substr(at, end + 1 - at);
        if (tag.starts_with("<!") || tag.starts_with("<?")) {
            // comment, CDATA, declaration, processing instruction
        } else if (tag.starts_with("</")) {
            if (open.empty() || open.back() != tag_name(text, at + 2)) return unreadable();
            open.pop_back();
        } else {
            if (++elements > kMaxPlistValues) return too_large();
            if (!tag.ends_with("/>")) {
                open.push_back(tag_name(text, at + 1));
                if (open.size() > kMaxPlistDepth) return too_deep();
            }
        }
        at = end;
    }
    return {};
}

}  // namespace

Result<void> check_plist(std::string_view bytes) {
    if (bytes.starts_with(kBinaryMagic)) return check_binary(bytes);
    return check_xml(bytes);
}

}  // namespace talvoy::build_files
