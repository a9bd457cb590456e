// The embedded web interface: every file of the built interface as one brotli stream, found
// by its key ("/index.html", "/assets/<name>") in constant time through a perfect hash that
// the build computes. The stored bytes stay in the program's constant data; each lookup
// decodes its file again into a buffer of its own, so any thread may read at any time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvoy::assets {

struct StoredAsset {
    std::string_view key;    // "/index.html", "/assets/index-1a2B3c4D.js"
    std::string_view bytes;  // one brotli stream
};

// Slot index of a key in a table of `slot_count` slots under `seed`.
std::uint32_t slot_of(std::string_view key, std::uint32_t seed, std::uint32_t slot_count);

// A seed and slot array (entry index + 1 per slot, 0 for empty) under which no two keys
// share a slot. Used by the build step and by tests that assemble their own tables.
struct PerfectHash {
    std::uint32_t seed = 0;
    std::vector<std::uint32_t> slots;
};
PerfectHash build_perfect_hash(std::span<const std::string_view> keys);

class AssetTable {
public:
    AssetTable(std::span<const StoredAsset> assets, std::uint32_t seed,
               std::span<const std::uint32_t> slots, std::span<const std::string_view> script_hashes)
        : assets_(assets), seed_(seed), slots_(slots), script_hashes_(script_hashes) {}

    // The stored entry of a key, or nothing.
    const StoredAsset* find(std::string_view key) const;
    // The decoded bytes of a key, or nothing when the key is absent or its stream does not
    // decode completely.
    std::optional<std::string> get(std::string_view key) const;
    // Every entry in table order.
    std::span<const StoredAsset> list() const { return assets_; }
    // Sources "'sha256-<base64>'" of every JavaScript asset, followed by the page's own
    // inline-script hashes (the built interface has no inline scripts, so none).
    std::vector<std::string_view> script_hashes(std::string_view key) const;

private:
    std::span<const StoredAsset> assets_;
    std::uint32_t seed_;
    std::span<const std::uint32_t> slots_;
    std::span<const std::string_view> script_hashes_;
};

// Decodes one complete brotli stream; nothing when it is malformed or truncated.
std::optional<std::string> brotli_decode(std::string_view stored);

}  // namespace talvoy::assets
