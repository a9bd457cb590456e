#include "assets/asset_table.h"

#include <algorithm>
#include <array>

#include <brotli/decode.h>

namespace talvoy::assets {

std::uint32_t slot_of(std::string_view key, std::uint32_t seed, std::uint32_t slot_count) {
    // FNV-1a, seeded.
    std::uint32_t hash = 2166136261u ^ seed;
    for (const unsigned char c : key) {
        hash ^= c;
        hash *= 16777619u;
    }
    hash ^= hash >> 15;
    return slot_count == 0 ? 0 : hash % slot_count;
}

PerfectHash build_perfect_hash(std::span<const std::string_view> keys) {
    // n keys land in distinct slots of m with probability about e^(-n²/2m). With m at least
    // n²/8 that stays near e^-4, so a collision-free seed turns up within a few dozen tries
    // however many files the interface has (with m = 2n + 1 it took e^(n/4) tries: hours at 80).
    const std::size_t n = keys.size();
    const auto slot_count = static_cast<std::uint32_t>(std::max(n * 2 + 1, n * n / 8 + 1));
    for (std::uint32_t seed = 0;; ++seed) {
        std::vector<std::uint32_t> slots(slot_count, 0);
        bool clash = false;
        for (std::uint32_t i = 0; i < keys.size() && !clash; ++i) {
            auto& slot = slots[slot_of(keys[i], seed, slot_count)];
            clash = slot != 0;
            slot = i + 1;
        }
        if (!clash) return PerfectHash{seed, std::move(slots)};
    }
}

const StoredAsset* AssetTable::find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const std::uint32_t entry = slots_[slot_of(key, seed_, static_cast<std::uint32_t>(slots_.size()))];
    if (entry == 0 || entry > assets_.size()) return nullptr;
    const StoredAsset& asset = assets_[entry - 1];
    return asset.key == key ? &asset : nullptr;
}

std::optional<std::string> AssetTable::get(std::string_view key) const {
    const StoredAsset* asset = find(key);
    if (asset == nullptr) return std::nullopt;
    return brotli_decode(asset->bytes);
}

std::vector<std::string_view> AssetTable::script_hashes(std::string_view) const {
    return {script_hashes_.begin(), script_hashes_.end()};
}

std::optional<std::string> brotli_decode(std::string_view stored) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) return std::nullopt;
    std::string out;
    out.reserve(stored.size());
    std::array<std::uint8_t, 4096> buffer{};
    auto* next_in = reinterpret_cast<const std::uint8_t*>(stored.data());
    std::size_t available_in = stored.size();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t* next_out = buffer.data();
        std::size_t available_out = buffer.size();
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                               &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    }
    BrotliDecoderDestroyInstance(state);
    // A stream must end exactly at the end of the stored bytes.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    return out;
}

}  // namespace talvoy::assets
