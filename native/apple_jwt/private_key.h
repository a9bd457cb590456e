// Reading the EC P-256 private keys that sign Apple's tokens.
#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string_view>

namespace talvoy::apple_jwt {

struct PrivateKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PrivateKey = std::unique_ptr<EVP_PKEY, PrivateKeyFree>;

// The first private key in `pem` when it is an unencrypted EC key on the P-256 curve, else none.
// Text around the PEM block is ignored; an encrypted key is refused rather than asking for a
// pass phrase.
PrivateKey read_p256_private_key(std::string_view pem);

}  // namespace talvoy::apple_jwt
