// A certificate authority made when the tests run, so the loopback fakes of the public services
// can answer TLS for the services' real host names and the client trusts them through its
// extra-CA setting. Keys are P-256 and never leave the process except the CA certificate file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace talvoy::fakes {

// A certificate with its private key; owns both.
class Identity {
public:
    Identity(X509* certificate, EVP_PKEY* key);
    ~Identity();
    Identity(Identity&& other) noexcept;
    Identity& operator=(Identity&&) = delete;
    Identity(const Identity&) = delete;
    Identity& operator=(const Identity&) = delete;

    X509* certificate() const { return certificate_; }
    EVP_PKEY* key() const { return key_; }
    std::string certificate_pem() const;

private:
    X509* certificate_;
    EVP_PKEY* key_;
};

// A newly generated key as unencrypted PKCS #8 PEM; takes the key over and frees it. Throws when
// `key` is null (its generation failed).
std::string private_key_pem(EVP_PKEY* key);

class TestAuthority {
public:
    // A new self-signed authority; its certificate is written to a file in a fresh temporary
    // folder that the destructor removes.
    TestAuthority();
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    // A server certificate for the given DNS names (and 127.0.0.1), signed by this authority.
    Identity issue(const std::vector<std::string>& hosts) const;

    // The PEM file of the authority's certificate, for the client's extra-CA setting.
    const std::filesystem::path& ca_file() const { return ca_file_; }

private:
    std::unique_ptr<Identity> ca_;
    std::filesystem::path folder_;
    std::filesystem::path ca_file_;
};

}  // namespace talvoy::fakes
