// Private keys made with OpenSSL for the vault's tests, in the file forms users bring.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/encoder.h>
#include <openssl/evp.h>

namespace talvoy::vault::test {

enum class KeyForm {
    pkcs8,           // "PRIVATE KEY", as App Store Connect issues .p8 files
    sec1,            // "EC PRIVATE KEY"
    encrypted_pkcs8  // "ENCRYPTED PRIVATE KEY"
};

inline std::string encode_key(EVP_PKEY* key, KeyForm form) {
    const char* structure = form == KeyForm::sec1 ? "type-specific" : "PrivateKeyInfo";
    if (form == KeyForm::encrypted_pkcs8) structure = "EncryptedPrivateKeyInfo";
    std::unique_ptr<OSSL_ENCODER_CTX, decltype(&OSSL_ENCODER_CTX_free)> ctx(
        OSSL_ENCODER_CTX_new_for_pkey(key, EVP_PKEY_KEYPAIR, "PEM", structure, nullptr),
        OSSL_ENCODER_CTX_free);
    if (!ctx) throw std::runtime_error("no encoder");
    if (form == KeyForm::encrypted_pkcs8) {
        static const unsigned char pass[] = "passphrase";
        OSSL_ENCODER_CTX_set_cipher(ctx.get(), "AES-256-CBC", nullptr);
        OSSL_ENCODER_CTX_set_passphrase(ctx.get(), pass, sizeof pass - 1);
    }
    unsigned char* data = nullptr;
    std::size_t length = 0;
    if (!OSSL_ENCODER_to_data(ctx.get(), &data, &length)) throw std::runtime_error("encode failed");
    std::string pem(reinterpret_cast<char*>(data), length);
    OPENSSL_free(data);
    return pem;
}

inline std::string ec_key_pem(const char* curve, KeyForm form = KeyForm::pkcs8) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve);
    if (!key) throw std::runtime_error("keygen failed");
    auto pem = encode_key(key, form);
    EVP_PKEY_free(key);
    return pem;
}

inline std::string rsa_key_pem() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(2048));
    if (!key) throw std::runtime_error("keygen failed");
    auto pem = encode_key(key, KeyForm::pkcs8);
    EVP_PKEY_free(key);
    return pem;
}

}  // namespace talvoy::vault::test
