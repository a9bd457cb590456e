/*
 * Builds a compact ES256 token: the header and claims are encoded and joined, sign_raw signs that
 * text, and the encoded signature is appended. The key is parsed for each call and freed when the
 * call ends, so no state is shared between calls.
 */
#include "apple_jwt/apple_jwt.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <memory>

#include "apple_jwt/private_key.h"
#include "base/encoding.h"

namespace talvoy::apple_jwt {

namespace {

Result<std::string> sign_raw(EVP_PKEY* key, std::string_view input) {
    const Failure failed = fail("Could not sign Apple token");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1) return failed;
    std::size_t der_length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(input.data());
    // With no output buffer this call only reports the largest DER size. The second call signs and
    // sets der_length to the real size, so the parser below takes der_length, not der.size().
    if (EVP_DigestSign(ctx.get(), nullptr, &der_length, data, input.size()) != 1) return failed;
    std::string der(der_length, '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    if (EVP_DigestSign(ctx.get(), out, &der_length, data, input.size()) != 1) return failed;

    const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(
        d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der_length)), ECDSA_SIG_free);
    if (!sig) return failed;
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    ECDSA_SIG_get0(sig.get(), &r, &s);
    std::string raw(64, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(raw.data());
    // Padding matters because a number may need fewer than 32 bytes: a 31-byte r gets one leading
    // zero, and s still begins at byte 32. Both numbers belong to sig and must not be freed here.
    if (BN_bn2binpad(r, bytes, 32) != 32 || BN_bn2binpad(s, bytes + 32, 32) != 32) return failed;
    return raw;
}

}  // namespace

Result<std::string> sign_es256(std::string_view key_id, const json::Json& claims,
                               std::string_view private_key_pem) {
    const PrivateKey key = read_p256_private_key(private_key_pem);
    if (!key) return fail("Invalid Apple private key");

    json::Json header = json::Json::object();
    header["alg"] = "ES256";
    header["typ"] = "JWT";
    header["kid"] = std::string(key_id);
    // Building this text once keeps the signed bytes identical to the returned ones.
    const std::string input = base::base64url_encode(json::compact(header)) + "." +
                              base::base64url_encode(json::compact(claims));
    TALVOY_TRY(const std::string signature, sign_raw(key.get(), input));
    return input + "." + base::base64url_encode(signature);
}

}  // namespace talvoy::apple_jwt
