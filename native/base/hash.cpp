/*
 * Computes SHA-256 and MD5 over a string, over a file, or over pieces handed in one after another,
 * then encodes the raw digest as hex or Base64 where text is wanted. Failures split in two: a file
 * that cannot be read comes back as a failed Result, while an OpenSSL error ends the process.
 */
#include "base/hash.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/encoding.h"

namespace talvoy::base {
namespace {

// Most callers return a plain string and have no way to report an error; going on would pass a
// wrong digest off as a real one.
[[noreturn]] void digest_failed() {
    std::fputs("talvoy: OpenSSL digest failed\n", stderr);
    std::abort();
}

std::string digest(const EVP_MD* md, std::string_view bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    // OpenSSL sets the real length, 32 for SHA-256 and 16 for MD5; the buffer has room for its
    // largest digest.
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr) != 1) digest_failed();
    return std::string(reinterpret_cast<char*>(out), length);
}

// A file's digest in lower-case hex, read in blocks of 1 MiB.
Result<std::string> file_digest(const EVP_MD* md, const std::filesystem::path& path) {
    const auto failure = [&] { return fail("Could not read " + path.filename().string() + "."); };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure();
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The context frees itself on every return, whereas the descriptor has to be closed by hand.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) digest_failed();
    std::vector<char> buffer(1 << 20);
    while (true) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // An empty file ends here at once and gets the digest of empty input.
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return failure();
        }
        if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n)) != 1) digest_failed();
    }
    ::close(fd);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out, &length) != 1) digest_failed();
    return hex_lower(std::string_view(reinterpret_cast<char*>(out), length));
}

}  // namespace

struct IncrementalDigest::State {
    EVP_MD_CTX* ctx = nullptr;
    // Freeing a null context is allowed.
    ~State() { EVP_MD_CTX_free(ctx); }
};

IncrementalDigest::IncrementalDigest(Algorithm algorithm) : state_(std::make_unique<State>()) {
    state_->ctx = EVP_MD_CTX_new();
    const EVP_MD* md = algorithm == Algorithm::sha256 ? EVP_sha256() : EVP_md5();
    if (!state_->ctx || EVP_DigestInit_ex(state_->ctx, md, nullptr) != 1) digest_failed();
}

// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// State. A moved-from object holds no State and may only be assigned to or destroyed.
IncrementalDigest::~IncrementalDigest() = default;
IncrementalDigest::IncrementalDigest(IncrementalDigest&&) noexcept = default;
IncrementalDigest& IncrementalDigest::operator=(IncrementalDigest&&) noexcept = default;

void IncrementalDigest::update(std::string_view bytes) {
    if (EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()) != 1) digest_failed();
}

std::string IncrementalDigest::finish() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->ctx, out, &length) != 1) digest_failed();
    return std::string(reinterpret_cast<char*>(out), length);
}

std::string IncrementalDigest::finish_hex() { return hex_lower(finish()); }

std::string sha256(std::string_view bytes) { return digest(EVP_sha256(), bytes); }

std::string sha256_hex(std::string_view bytes) { return hex_lower(sha256(bytes)); }

std::string md5_hex(std::string_view bytes) { return hex_lower(digest(EVP_md5(), bytes)); }

Result<std::string> file_sha256(const std::filesystem::path& path) { return file_digest(EVP_sha256(), path); }

Result<std::string> file_md5(const std::filesystem::path& path) { return file_digest(EVP_md5(), path); }

std::string operation_fingerprint(const json::Json& value) {
    // 32 bytes are 256 bits, at 6 bits a character 43 characters. The text keeps member order, so
    // reordered members give another fingerprint.
    return base64url_encode(sha256(json::compact(value)));
}

}  // namespace talvoy::base
