#include "apple_jwt/private_key.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/pem.h>

namespace talvoy::apple_jwt {
namespace {

// Refuses to ask for a pass phrase: an encrypted key is simply unreadable here.
int no_passphrase(char*, int, int, void*) { return -1; }

bool is_p256(const EVP_PKEY* key) {
    if (!EVP_PKEY_is_a(key, "EC")) return false;
    char group[64] = {};
    std::size_t length = 0;
    if (!EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length))
        return false;
    const std::string_view name(group, length);
    return name == "prime256v1" || name == "P-256";
}

}  // namespace

PrivateKey read_p256_private_key(std::string_view pem) {
    if (pem.size() > 1024 * 1024) return nullptr;  // a key file is a few hundred bytes
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  BIO_free);
    PrivateKey key;
    if (bio) key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, no_passphrase, nullptr));
    ERR_clear_error();
    if (!key || !is_p256(key.get())) return nullptr;
    return key;
}

}  // namespace talvoy::apple_jwt
