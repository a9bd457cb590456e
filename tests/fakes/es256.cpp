/*
 * Checks a compact ES256 token with OpenSSL. verify_es256_jwt splits and decodes the token, asks
 * the caller for the key named by its "kid", and passes the signed text and raw signature to
 * verify_signature, which loads the key through read_key. A malformed token, an unknown key and a
 * bad signature all give the same empty result, so a caller cannot tell them apart.
 */
#include "fakes/es256.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "base/encoding.h"

namespace talvoy::fakes {
namespace {

std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> read_key(const std::string& pem) {
    auto bio = std::unique_ptr<BIO, decltype(&BIO_free)>(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr);
    if (key == nullptr) {
        // The failed public-key read has already consumed the BIO, so the private-key attempt
        // needs a fresh one over the same text. If this fails too, the returned pointer is null
        // and the caller has to check it.
        bio.reset(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
        key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    }
    return {key, EVP_PKEY_free};
}

bool verify_signature(const std::string& pem, std::string_view input, const std::string& raw) {
    // The signature is r and s of 32 bytes each, and the fixed offsets below rely on exactly 64
    // bytes.
    if (raw.size() != 64) return false;
    auto key = read_key(pem);
    if (!key) return false;
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(ECDSA_SIG_new(), ECDSA_SIG_free);
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    // ECDSA_SIG_set0 takes ownership of both numbers, so they are freed with sig and must not be
    // freed separately.
    ECDSA_SIG_set0(sig.get(), BN_bin2bn(bytes, 32, nullptr), BN_bin2bn(bytes + 32, 32, nullptr));
    // OpenSSL verifies the DER form, so the raw pair is re-encoded. Starting from a null pointer
    // makes i2d_ECDSA_SIG allocate the buffer, which is why OPENSSL_free is called on it below.
    unsigned char* der = nullptr;
    const int der_length = i2d_ECDSA_SIG(sig.get(), &der);
    if (der_length <= 0) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const bool ok = EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(ctx.get(), der, static_cast<std::size_t>(der_length),
                                     reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
    OPENSSL_free(der);
    return ok;
}

}  // namespace

std::optional<VerifiedJwt> verify_es256_jwt(std::string_view token, const KeyLookup& key_for) {
    const auto first = token.find('.');
    const auto second = token.find('.', first == std::string_view::npos ? 0 : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
    auto header_text = base::base64url_decode(token.substr(0, first));
    auto claims_text = base::base64url_decode(token.substr(first + 1, second - first - 1));
    auto signature = base::base64url_decode(token.substr(second + 1));
    if (!header_text || !claims_text || !signature) return std::nullopt;
    auto header = json::parse(*header_text);
    auto claims = json::parse(*claims_text);
    if (!header || !claims || !header->is_object() || !claims->is_object()) return std::nullopt;
    if (header->value("alg", "") != "ES256") return std::nullopt;
    const auto pem = key_for(header->value("kid", ""));
    // The signature covers the encoded text up to the second dot, not the decoded JSON: for
    // "a.b.c" the signed input is "a.b".
    if (!pem || !verify_signature(*pem, token.substr(0, second), *signature)) return std::nullopt;
    return VerifiedJwt{std::move(*header), std::move(*claims)};
}

}  // namespace talvoy::fakes
