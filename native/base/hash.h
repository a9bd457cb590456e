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

// Incremental SHA-256: update() any number of times, then finish() once.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    // The raw 32-byte digest. The object must not be updated afterwards.
    std::string finish();
    // The digest in lower-case hex.
    std::string finish_hex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Incremental MD5 with the same use as Sha256; for checksums that services ask for, never for
// security.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(Md5&&) noexcept;
    Md5& operator=(Md5&&) noexcept;
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void update(std::string_view bytes);
    // The digest in lower-case hex (32 characters). The object must not be updated afterwards.
    std::string finish_hex();

private:
    struct State;
    std::unique_ptr<State> state_;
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
