/*
 * Reads minisign public keys and signatures and checks an update package against them. Parsing
 * turns the text into fixed-size fields and refuses anything of the wrong shape. Both verify
 * functions first compare key ids, then check the signature over the data or its digest, and last
 * the one over the trusted comment. The in-memory and the file form must reach the same bytes to
 * check, so they share those steps and differ only in how they read the package.
 */
#include "plugins/minisign.h"

#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/encoding.h"

namespace talvoy::plugins::minisign {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// sodium_init returns 1 when the library was already initialised, so only a negative value is a
// failure. The static runs it once, even with several threads.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The views point into `text`, which must outlive them. A final newline adds no empty line:
// "a\nb\n" gives two lines, while "a\n\nb" gives three.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& target, const std::string& bytes, std::size_t offset) {
    // Nothing is checked here; callers compare the decoded size with the exact expected length
    // first, so offset + N stays within it.
    std::memcpy(target.data(), bytes.data() + offset, N);
}

}  // namespace

std::string key_id_text(const KeyId& id) {
    // minisign stores the id little-endian and prints it as one 64-bit number.
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    // The test comes before the decrement, so the unsigned index runs from the last byte down to 0
    // without wrapping. Stored bytes 34 12, for example, come out as "1234".
    for (std::size_t i = id.size(); i-- > 0;) {
        text += digits[id[i] >> 4];
        text += digits[id[i] & 0xF];
    }
    return text;
}

Result<PublicKey> parse_public_key(std::string_view text) {
    auto lines = lines_of(text);
    // Blank lines go first and the comment line is optional, so a bare key line is accepted as
    // well as a whole key file.
    std::erase_if(lines, [](std::string_view line) { return line.empty(); });
    if (!lines.empty() && lines.front().starts_with(kUntrusted)) lines.erase(lines.begin());
    if (lines.size() != 1) return fail("The update public key is not a minisign public key.");
    auto bytes = base::base64_decode(lines.front());
    // The 42 bytes are a 2-byte algorithm mark, the key id from offset 2 and the 32-byte key from
    // offset 10.
    if (!bytes.ok() || bytes->size() != 42) return fail("The update public key is not a minisign public key.");
    if (bytes->compare(0, 2, "Ed") != 0) return fail("The update public key is not an Ed25519 minisign key.");
    PublicKey key;
    copy_into(key.key_id, *bytes, 2);
    copy_into(key.key, *bytes, 10);
    return key;
}

// The text is a whole key file encoded once more, so the key itself is decoded twice: here as a
// file, then as a line.
Result<PublicKey> parse_public_key_base64(std::string_view text) {
    auto file = base::base64_decode(text);
    if (!file.ok()) return fail("The update public key is not a minisign public key.");
    return parse_public_key(*file);
}

Result<Signature> parse_signature(std::string_view text) {
    const auto lines = lines_of(text);
    const auto bad = [] { return fail("The update signature is not a minisign signature."); };
    // Lines are taken by position: comment, signature, trusted comment, global signature. Blank
    // lines are therefore kept and allowed only after the fourth.
    if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) return bad();
    for (std::size_t i = 4; i < lines.size(); ++i)
        if (!lines[i].empty()) return bad();
    auto main = base::base64_decode(lines[1]);
    auto global = base::base64_decode(lines[3]);
    // The 74 bytes are the 2-byte mark, the key id from offset 2 and a 64-byte signature from
    // offset 10; the global signature is 64 bytes with no header.
    if (!main.ok() || main->size() != 74 || !global.ok() || global->size() != 64) return bad();
    Signature signature;
    const std::string algorithm = main->substr(0, 2);
    // Only the case of the second letter differs: "ED" signs a digest of the data, "Ed" the data
    // itself.
    if (algorithm == "ED") signature.prehashed = true;
    else if (algorithm != "Ed") return fail("The update signature uses an unknown algorithm.");
    copy_into(signature.key_id, *main, 2);
    copy_into(signature.signature, *main, 10);
    // Kept exactly as written after the prefix, because the global signature covers these bytes.
    signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    copy_into(signature.global_signature, *global, 0);
    return signature;
}

namespace {

Result<void> check_key(const PublicKey& key, const Signature& signature) {
    // Both verify functions pass through here before any other sodium call, so the library is
    // initialised by then. A foreign key is also reported before the package is read.
    if (!sodium_ready()) return fail("The signature library could not start.");
    if (signature.key_id != key.key_id)
        return fail("The update was signed with another key (" + key_id_text(signature.key_id) +
                    ") than the configured one (" + key_id_text(key.key_id) + ").");
    return {};
}

// The data's signature (`message` is the data, or its digest for "ED"), then the trusted comment's.
Result<void> check_signatures(const PublicKey& key, const Signature& signature, const unsigned char* message,
                              std::size_t length) {
    if (crypto_sign_verify_detached(signature.signature.data(), message, length, key.key.data()) != 0)
        return fail("The update package does not match its signature.");
    // The global signature covers the 64 signature bytes followed by the comment, so a changed
    // comment fails here even though the package itself still matches.
    std::string covered(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
    covered += signature.trusted_comment;
    if (crypto_sign_verify_detached(signature.global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(covered.data()), covered.size(),
                                    key.key.data()) != 0)
        return fail("The trusted comment of the update signature does not match its signature.");
    return {};
}

using Digest = std::array<unsigned char, crypto_generichash_BYTES_MAX>;

}  // namespace

Result<void> verify(const PublicKey& key, const Signature& signature, std::string_view data) {
    TALVOY_CHECK(check_key(key, signature));
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    if (!signature.prehashed) return check_signatures(key, signature, bytes, data.size());
    Digest digest{};
    // The null key and zero length make this a plain, unkeyed hash of 64 bytes.
    crypto_generichash(digest.data(), digest.size(), bytes, data.size(), nullptr, 0);
    return check_signatures(key, signature, digest.data(), digest.size());
}

Result<void> verify_file(const PublicKey& key, const Signature& signature, int fd, std::uint64_t size) {
    TALVOY_CHECK(check_key(key, signature));
    if (!signature.prehashed) {
        // The legacy form signs the data itself, which must be at hand whole: mapped, not read in.
        if (size == 0) return verify(key, signature, {});
        // An empty package was handled above because mmap refuses a length of zero.
        void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) return fail("The update package could not be read.");
        // The result is held back until the mapping is released, so a failed check does not leak
        // it.
        auto checked = check_signatures(key, signature, static_cast<const unsigned char*>(mapped), size);
        ::munmap(mapped, size);
        return checked;
    }
    crypto_generichash_state state;
    // BLAKE2b mixes the output length into its state, so this length must equal the one `verify`
    // uses or the digests would differ.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    // Reading in pieces of 1 MiB keeps memory use constant whatever the package size.
    std::vector<unsigned char> buffer(1 << 20);
    for (std::uint64_t at = 0; at < size;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        // A read of 0 before `size` is reached means the file is shorter than stated; failing here
        // also keeps the loop from running forever.
        if (got <= 0) return fail("The update package could not be read.");
        crypto_generichash_update(&state, buffer.data(), static_cast<std::size_t>(got));
        at += static_cast<std::uint64_t>(got);
    }
    Digest digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    return check_signatures(key, signature, digest.data(), digest.size());
}

}  // namespace talvoy::plugins::minisign
