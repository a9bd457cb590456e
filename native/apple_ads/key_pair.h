// The P-256 key pair of an Apple Ads API account: made here, its public half uploaded by the
// user to Apple, its private half kept as PKCS #8 PEM. Keys the user pastes (PKCS #8 or SEC1)
// are checked and brought into that one form. Nothing here touches the network or the keyring.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace talvoy::apple_ads {

struct KeyPair {
    std::string private_key_pem;  // PKCS #8, LF line endings, ending with a line feed
    std::string public_key_pem;   // SubjectPublicKeyInfo
};

// A new random key pair. Fails with "Could not generate an Apple Ads key".
Result<KeyPair> generate_key_pair();

// The first PEM block with this label in `text`, from its opening boundary to its closing
// boundary and one line feed; what stands around it is dropped. Fails with "Invalid Apple Ads
// private key" when a boundary is missing or the closing one comes first.
Result<std::string> extract_pem_block(std::string_view text, std::string_view label);

// A P-256 private key as PKCS #8 PEM. A PKCS #8 block is checked and returned as given between
// its boundaries; a SEC1 ("EC PRIVATE KEY") block is checked and re-encoded. Fails with
// "Invalid Apple Ads private key" or "Could not convert the Apple Ads private key".
Result<std::string> normalize_private_key_pem(std::string_view text);

}  // namespace talvoy::apple_ads
