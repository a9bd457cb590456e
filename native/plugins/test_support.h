// Test helpers: a minisign key pair made with libsodium, signing in both minisign forms, and
// zip archives built in memory.
#pragma once

#include <sodium.h>
#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/encoding.h"

namespace talvoy::plugins::testing {

// Signatures and key file carry the same `id`, which ties them together; a test may overwrite it
// to get a matching id over a different key.
struct TestKey {
    std::array<std::uint8_t, 8> id{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};

    static TestKey make() {
        // sodium_init returns 1 when the library is already set up, so only a negative result is a
        // failure and repeated calls are fine.
        if (sodium_init() < 0) std::abort();
        TestKey key;
        randombytes_buf(key.id.data(), key.id.size());
        crypto_sign_keypair(key.pk.data(), key.sk.data());
        return key;
    }

    std::string public_file() const {
        // The decoded line is 42 bytes: the tag, 8 bytes of key id and 32 of key. The tag is "Ed"
        // here whichever form the signatures use.
        std::string raw = "Ed";
        raw.append(reinterpret_cast<const char*>(id.data()), id.size());
        raw.append(reinterpret_cast<const char*>(pk.data()), pk.size());
        return "untrusted comment: minisign public key\n" + base::base64_encode(raw) + "\n";
    }
    // The configuration's form: the base64 of the whole key file.
    std::string public_base64() const { return base::base64_encode(public_file()); }

    std::string detached(std::string_view message) const {
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(), sk.data());
        return signature;
    }

    // The text of a minisign signature file for `data`.
    std::string sign(std::string_view data, bool prehashed = true,
                     std::string trusted = "timestamp:1700000000\tfile:talvoy.zip") const {
        std::string signature;
        if (prehashed) {
            // Without a key and at the maximum of 64 bytes, this hash is BLAKE2b-512, the digest
            // the "ED" form signs.
            std::string digest(crypto_generichash_BYTES_MAX, '\0');
            crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
                               reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
            signature = detached(digest);
        } else {
            signature = detached(data);
        }
        std::string line = prehashed ? "ED" : "Ed";
        line.append(reinterpret_cast<const char*>(id.data()), id.size());
        line += signature;
        // Covers the raw signature bytes followed by the comment without its prefix, so neither
        // can be exchanged alone.
        const std::string global = detached(signature + trusted);
        return "untrusted comment: signature from minisign secret key\n" + base::base64_encode(line) +
               "\ntrusted comment: " + trusted + "\n" + base::base64_encode(global) + "\n";
    }
};

struct ZipEntry {
    std::string name;
    std::string bytes;
    bool executable = true;
};

// A zip archive of the entries, built in memory.
inline std::string make_zip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The archive takes over one reference and drops it on closing; this second one keeps the
    // buffer readable afterwards.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& entry : entries) {
        // The bytes are not copied and are read only at zip_close, so the entries must stay
        // unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        // The Unix mode belongs in the upper 16 bits: an executable gets 0100755 << 16, a plain
        // file 0100644 << 16.
        const std::uint32_t mode = S_IFREG | (entry.executable ? 0755u : 0644u);
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode << 16);
    }
    // Only now is the archive written, into `buffer`; its length is then found by seeking to the
    // end.
    zip_close(archive);
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace talvoy::plugins::testing
