#include "vault/private_key.h"

#include <cstring>
#include <memory>
#include <string>

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace talvoy::vault {
namespace {

template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const { Free(p); }
};

using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Pkcs8 = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Deleter<PKCS8_PRIV_KEY_INFO_free>>;
using Pkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;

void free_openssl(void* p) { OPENSSL_free(p); }

// One decoded PEM block; the DER bytes are wiped when it goes.
struct PemBlock {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;

    ~PemBlock() {
        if (data) OPENSSL_cleanse(data, static_cast<std::size_t>(length));
        free_openssl(name);
        free_openssl(header);
        free_openssl(data);
    }
};

bool is_p256(const EVP_PKEY* key) {
    if (!EVP_PKEY_is_a(key, "EC")) return false;
    char group[64] = {};
    std::size_t length = 0;
    if (!EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group,
                                        &length)) {
        return false;
    }
    return std::strcmp(group, "prime256v1") == 0 || std::strcmp(group, "P-256") == 0;
}

bool block_is_p256_key(const PemBlock& block) {
    const unsigned char* cursor = block.data;
    Pkcs8 info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, block.length));
    if (!info || cursor != block.data + block.length) return false;
    Pkey key(EVP_PKCS82PKEY(info.get()));
    return key && is_p256(key.get());
}

}  // namespace

bool is_p256_pkcs8_pem(std::string_view pem) {
    if (pem.size() > 1024 * 1024) return false;  // a key file is a few hundred bytes
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    bool found = false;
    while (bio) {
        PemBlock block;
        if (!PEM_read_bio(bio.get(), &block.name, &block.header, &block.data, &block.length)) break;
        if (std::strcmp(block.name, "PRIVATE KEY") == 0) {
            found = block_is_p256_key(block);
            break;
        }
    }
    ERR_clear_error();
    return found;
}

}  // namespace talvoy::vault
