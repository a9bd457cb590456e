// Writes an Apple Ads client assertion made by our signer, with the generated key pair's public
// half, for apple_ads.test.mjs to check with the jose library.
#include <cstdio>
#include <fstream>

#include "apple_ads/auth.h"
#include "apple_ads/key_pair.h"
#include "base/clock.h"

int main(int argc, char** argv) {
    using namespace talvoy;
    if (argc != 2) return std::fprintf(stderr, "usage: apple_ads_contract_samples OUT\n"), 2;
    auto pair = apple_ads::generate_key_pair();
    if (!pair) return std::fprintf(stderr, "%s\n", pair.error().c_str()), 1;
    const vault::AppleAdsSecret secret{"SEARCHADS.client-1", "SEARCHADS.team-1", "key-1", pair->private_key_pem, "",
                                       0};
    const apple_ads::Hosts hosts;
    auto assertion = apple_ads::client_secret(secret, hosts.sign_in, base::SystemClock::instance());
    if (!assertion) return std::fprintf(stderr, "%s\n", assertion.error().c_str()), 1;
    const json::Json sample = {{"assertion", *assertion},       {"publicKeyPem", pair->public_key_pem},
                               {"audience", hosts.sign_in},     {"clientId", secret.client_id},
                               {"teamId", secret.team_id},      {"keyId", secret.key_id}};
    std::ofstream(argv[1], std::ios::binary) << json::compact(sample);
    return 0;
}
