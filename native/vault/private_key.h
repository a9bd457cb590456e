// Checks of private-key files before they are stored.
#pragma once

#include <string_view>

namespace talvoy::vault {

// True when `pem` holds a PEM block labelled PRIVATE KEY (unencrypted PKCS #8) whose key is an
// EC key on the P-256 curve, as App Store Connect issues them. Text around the block is ignored.
bool is_p256_pkcs8_pem(std::string_view pem);

}  // namespace talvoy::vault
