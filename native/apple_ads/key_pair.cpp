#include "apple_ads/key_pair.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>

#include "base/utf8.h"

namespace talvoy::apple_ads {
namespace {

constexpr std::string_view kPkcs8Label = "PRIVATE KEY";
constexpr std::string_view kSec1Label = "EC PRIVATE KEY";
constexpr const char* kInvalidKey = "Invalid Apple Ads private key";

template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Pkcs8 = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Freer<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;

// The PEM a writer left in a memory BIO; the BIO's copy is wiped before it is freed, so key
// material lives only in the returned text.
std::optional<std::string> take_pem(Bio bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    if (size <= 0 || data == nullptr) return std::nullopt;
    std::string text(data, static_cast<std::size_t>(size));
    OPENSSL_cleanse(data, static_cast<std::size_t>(size));
    return text;
}

std::optional<std::string> pkcs8_pem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return std::nullopt;
    return take_pem(std::move(bio));
}

std::optional<std::string> spki_pem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key) != 1) return std::nullopt;
    return take_pem(std::move(bio));
}

// The DER content of one PEM block whose label must be `label`, without encapsulated headers.
struct Der {
    std::string bytes;
    ~Der() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};
std::optional<std::string> pem_content(std::string_view block, std::string_view label) {
    Bio bio(BIO_new_mem_buf(block.data(), static_cast<int>(block.size())));
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    if (!bio || PEM_read_bio(bio.get(), &name, &header, &data, &length) != 1) return std::nullopt;
    std::optional<std::string> out;
    if (label == name && header[0] == '\0' && length > 0)
        out = std::string(reinterpret_cast<char*>(data), static_cast<std::size_t>(length));
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_clear_free(data, static_cast<std::size_t>(length));
    return out;
}

// The value of the small INTEGER that opens a DER SEQUENCE (the version of PrivateKeyInfo and
// of ECPrivateKey), or none when the bytes do not start that way.
std::optional<int> leading_version(std::string_view der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    if (der.size() < 2 || p[0] != 0x30) return std::nullopt;
    std::size_t at = 2;
    if (p[1] & 0x80) at += p[1] & 0x7f;
    if (der.size() < at + 3 || p[at] != 0x02 || p[at + 1] != 0x01) return std::nullopt;
    return p[at + 2];
}

// A key on P-256 whose scalar is in range and whose public point belongs to it.
bool valid_p256(EVP_PKEY* key) {
    if (key == nullptr || EVP_PKEY_get_base_id(key) != EVP_PKEY_EC) return false;
    char group[64] = {};
    std::size_t group_length = 0;
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &group_length) != 1 ||
        std::string_view(group, group_length) != "prime256v1")
        return false;
    KeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    return context && EVP_PKEY_check(context.get()) == 1;
}

bool valid_pkcs8(std::string_view der) {
    if (leading_version(der) != 0) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    Pkcs8 info(d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, static_cast<long>(der.size())));
    if (!info || p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) return false;
    const ASN1_OBJECT* algorithm = nullptr;
    const unsigned char* inner = nullptr;
    int inner_length = 0;
    const X509_ALGOR* algor = nullptr;
    if (PKCS8_pkey_get0(&algorithm, &inner, &inner_length, &algor, info.get()) != 1) return false;
    const void* parameter = nullptr;
    int parameter_type = 0;
    X509_ALGOR_get0(nullptr, &parameter_type, &parameter, algor);
    if (OBJ_obj2nid(algorithm) != NID_X9_62_id_ecPublicKey || parameter_type != V_ASN1_OBJECT ||
        OBJ_obj2nid(static_cast<const ASN1_OBJECT*>(parameter)) != NID_X9_62_prime256v1)
        return false;
    if (leading_version({reinterpret_cast<const char*>(inner), static_cast<std::size_t>(inner_length)}) != 1)
        return false;
    Key key(EVP_PKCS82PKEY(info.get()));
    return valid_p256(key.get());
}

Key read_sec1(std::string_view der) {
    if (leading_version(der) != 1) return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    Key key(d2i_PrivateKey(EVP_PKEY_EC, nullptr, &p, static_cast<long>(der.size())));
    if (!key || p != reinterpret_cast<const unsigned char*>(der.data()) + der.size() || !valid_p256(key.get()))
        return nullptr;
    return key;
}

std::string begin_line(std::string_view label) { return "-----BEGIN " + std::string(label) + "-----"; }

}  // namespace

Result<KeyPair> generate_key_pair() {
    Key key(EVP_EC_gen("P-256"));
    if (!key) return fail("Could not generate an Apple Ads key");
    auto private_pem = pkcs8_pem(key.get());
    auto public_pem = spki_pem(key.get());
    if (!private_pem || !public_pem) return fail("Could not generate an Apple Ads key");
    return KeyPair{std::move(*private_pem), std::move(*public_pem)};
}

Result<std::string> extract_pem_block(std::string_view text, std::string_view label) {
    const std::string begin = begin_line(label);
    const std::string end = "-----END " + std::string(label) + "-----";
    const auto opening = text.find(begin);
    const auto closing = text.find(end);
    if (opening == std::string_view::npos || closing == std::string_view::npos || opening >= closing)
        return fail(kInvalidKey);
    return std::string(text.substr(opening, closing - opening)) + end + "\n";
}

Result<std::string> normalize_private_key_pem(std::string_view text) {
    const std::string_view trimmed = base::trim_white_space(text);
    if (trimmed.find("BEGIN " + std::string(kPkcs8Label)) != std::string_view::npos) {
        TALVOY_TRY(std::string block, extract_pem_block(trimmed, kPkcs8Label));
        auto der = pem_content(block, kPkcs8Label);
        if (!der) return fail(kInvalidKey);
        const Der wiped{std::move(*der)};
        if (!valid_pkcs8(wiped.bytes)) return fail(kInvalidKey);
        return block;
    }
    if (trimmed.find("BEGIN " + std::string(kSec1Label)) != std::string_view::npos) {
        TALVOY_TRY(std::string block, extract_pem_block(trimmed, kSec1Label));
        auto der = pem_content(block, kSec1Label);
        OPENSSL_cleanse(block.data(), block.size());
        if (!der) return fail(kInvalidKey);
        const Der wiped{std::move(*der)};
        Key key = read_sec1(wiped.bytes);
        if (!key) return fail(kInvalidKey);
        auto converted = pkcs8_pem(key.get());
        if (!converted) return fail("Could not convert the Apple Ads private key");
        return std::move(*converted);
    }
    return fail(kInvalidKey);
}

}  // namespace talvoy::apple_ads
