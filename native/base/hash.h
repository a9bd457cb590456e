// Digests through OpenSSL's EVP interface.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::base {

// The raw 32-byte SHA-256 digest.
std::string sha256(std::string_view bytes);
// SHA-256 in lower-case hex (64 characters).
std::string sha256_hex(std::string_view bytes);
// MD5 in lower-case hex (32 characters); for checksums that services ask for, never for security.
std::string md5_hex(std::string_view bytes);

// An incremental digest: update() any number of times, then finish() or finish_hex() once.
class IncrementalDigest {
public:
    ~IncrementalDigest();
    IncrementalDigest(IncrementalDigest&&) noexcept;
    IncrementalDigest& operator=(IncrementalDigest&&) noexcept;
    IncrementalDigest(const IncrementalDigest&) = delete;
    IncrementalDigest& operator=(const IncrementalDigest&) = delete;

    void update(std::string_view bytes);
    // The raw digest. The object must not be updated afterwards.
    std::string finish();
    // The digest in lower-case hex.
    std::string finish_hex();

protected:
    enum class Algorithm { sha256, md5 };
    explicit IncrementalDigest(Algorithm algorithm);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Incremental SHA-256 (a 32-byte digest).
class Sha256 : public IncrementalDigest {
public:
    Sha256() : IncrementalDigest(Algorithm::sha256) {}
};

// Incremental MD5 (16 bytes, 32 hex characters); for checksums that services ask for, never for
// security.
class Md5 : public IncrementalDigest {
public:
    Md5() : IncrementalDigest(Algorithm::md5) {}
};

// SHA-256 of a file's contents in lower-case hex, read in large blocks.
// Fails with "Could not read <file name>." when the file cannot be opened or read.
Result<std::string> file_sha256(const std::filesystem::path& path);
// The same with MD5 (32 characters), for checksums that services ask for.
Result<std::string> file_md5(const std::filesystem::path& path);

// Fingerprint of an operation's input: unpadded URL-safe Base64 of the SHA-256 of the
// value's compact JSON text (43 characters).
std::string operation_fingerprint(const json::Json& value);

}  // namespace talvoy::base
