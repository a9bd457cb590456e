// libFuzzer target: an .ipa's Info.plist as the build inspection reads it (the bounded look at
// its structure, then libplist). Built twice: TALVOY_FUZZ_BINARY 1 feeds every input as a
// binary list, 0 only inputs that are not one (the XML reader). A list that the look let through
// must also be within its limits once libplist has built it: a deeper tree, more values, or more
// bytes of strings and data than the look allows is a way around it, and stops the run.
#include <plist/plist.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "build_files/inspect.h"
#include "build_files/plist_guard.h"

namespace {

struct Measure {
    std::size_t height = 0;
    std::size_t nodes = 0;  // dictionary keys included
    std::uint64_t bytes = 0;  // of the string and data values (a key's text would assert on a NUL)
};

Measure measure(plist_t root) {
    Measure out;
    std::vector<std::pair<plist_t, std::size_t>> stack{{root, 1}};
    while (!stack.empty()) {
        const auto [node, level] = stack.back();
        stack.pop_back();
        ++out.nodes;
        out.height = std::max(out.height, level);
        std::uint64_t length = 0;
        if (plist_get_node_type(node) == PLIST_STRING && plist_get_string_ptr(node, &length) != nullptr) {
            out.bytes += length;
        } else if (plist_get_node_type(node) == PLIST_DATA && plist_get_data_ptr(node, &length) != nullptr) {
            out.bytes += length;
        } else if (plist_get_node_type(node) == PLIST_ARRAY) {
            for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i)
                stack.emplace_back(plist_array_get_item(node, i), level + 1);
        } else if (plist_get_node_type(node) == PLIST_DICT) {
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                plist_t value = nullptr;
                plist_dict_next_item(node, it, nullptr, &value);  // a key's text would assert on a NUL
                if (value == nullptr) break;
                ++out.nodes;  // the key
                stack.emplace_back(value, level + 1);
            }
            std::free(it);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace talvoy::build_files;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kMagic = "bplist00";
    if (TALVOY_FUZZ_BINARY && !bytes.starts_with(kMagic)) bytes.insert(0, kMagic);
    if (!TALVOY_FUZZ_BINARY && bytes.starts_with(kMagic)) return 0;
    (void)read_info_plist(bytes);
    if (!check_plist(bytes)) return 0;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (root == nullptr) return 0;
    const auto tree = measure(root);
    plist_free(root);
    // An XML list cannot share a text: its strings never cost more than the list itself.
    const std::uint64_t most_bytes = TALVOY_FUZZ_BINARY ? kMaxPlistBytes : bytes.size();
    if (tree.height > kMaxPlistDepth || tree.nodes > kMaxPlistValues || tree.bytes > most_bytes) __builtin_trap();
    return 0;
}
