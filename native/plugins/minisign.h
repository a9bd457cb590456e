// Minisign signatures (Ed25519, libsodium): public-key files, signature files and their
// verification. Both signature forms are accepted: "ED" signs the BLAKE2b-512 digest of the
// data, the legacy "Ed" signs the data itself. The trusted comment is covered by a second,
// global signature over the data signature and the comment, so it is verified too.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvoy::plugins::minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    bool prehashed = false;  // "ED": the data's BLAKE2b-512 digest is signed
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // without the "trusted comment: " prefix
    std::array<std::uint8_t, 64> global_signature{};
};

// The key id as minisign prints it: 16 upper-case hexadecimal digits.
std::string key_id_text(const KeyId& id);

// A public key from the text of a key file ("untrusted comment: ..." line, then the base64
// line) or from the bare base64 line.
Result<PublicKey> parse_public_key(std::string_view text);

// A public key given as the base64 of a whole key file (the configuration's form).
Result<PublicKey> parse_public_key_base64(std::string_view text);

// A signature file: untrusted comment, base64 signature line, trusted comment, base64 global
// signature line.
Result<Signature> parse_signature(std::string_view text);

// Checks the signature of `data` and of the trusted comment against the key. Fails with a
// sentence saying what did not match.
Result<void> verify(const PublicKey& key, const Signature& signature, std::string_view data);
// The same for the first `size` bytes of an open file, read piece by piece for "ED" (the
// legacy form maps the file, as it signs the data itself).
Result<void> verify_file(const PublicKey& key, const Signature& signature, int fd, std::uint64_t size);

}  // namespace talvoy::plugins::minisign
