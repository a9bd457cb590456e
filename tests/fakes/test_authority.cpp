/*
 * Builds a throwaway X.509 chain with OpenSSL: a self-signed root made in the constructor, and
 * server certificates that the root signs on request. Both start from the same helpers, which make
 * a P-256 key and an unsigned certificate; the caller then sets the issuer, adds the extensions
 * and signs last, since a signature covers only what is already in place. Each finished pair goes
 * into an Identity, which frees it. A failed check throws, so a test stops at the step that broke.
 */
#include "fakes/test_authority.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace talvoy::fakes {

namespace {

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test authority: ") + what);
}

EVP_PKEY* new_key() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    require(key != nullptr, "key generation failed");
    return key;
}

// Takes the value in OpenSSL's configuration syntax, such as "critical,CA:TRUE". The context
// supplies the certificates that values like "hash" and "keyid" are computed from, so the
// subject's public key must be set first. X509_add_ext stores a copy, hence the free.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    require(ext != nullptr, "bad extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

X509* new_certificate(EVP_PKEY* key, const std::string& common_name) {
    X509* cert = X509_new();
    require(cert != nullptr, "certificate allocation failed");
    // Versions count from zero: 2 means X.509 v3, the one that allows extensions.
    X509_set_version(cert, 2);
    BIGNUM* serial = BN_new();
    // At most 15 random bytes, within the 20 a serial may have, and enough to keep certificates of
    // one issuer distinct.
    BN_rand(serial, 120, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert));
    BN_free(serial);
    // Valid from an hour ago until a week from now, in seconds.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Talvoy test fakes"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
    return cert;
}

}  // namespace

Identity::Identity(X509* certificate, EVP_PKEY* key) : certificate_(certificate), key_(key) {}

Identity::~Identity() {
    if (certificate_) X509_free(certificate_);
    if (key_) EVP_PKEY_free(key_);
}

// Clears the source so that its destructor frees nothing and the pair keeps a single owner.
Identity::Identity(Identity&& other) noexcept : certificate_(other.certificate_), key_(other.key_) {
    other.certificate_ = nullptr;
    other.key_ = nullptr;
}

std::string Identity::certificate_pem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate_);
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied before the BIO is freed.
    const long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return pem;
}

std::string private_key_pem(EVP_PKEY* key) {
    if (key == nullptr) throw std::runtime_error("keygen failed");
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pem;
}

TestAuthority::TestAuthority() {
    EVP_PKEY* key = new_key();
    X509* cert = new_certificate(key, "Talvoy Test Authority");
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    add_extension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    // issue() derives its authority key identifier from this one; without it "keyid:always" fails.
    add_extension(cert, cert, NID_subject_key_identifier, "hash");
    require(X509_sign(cert, key, EVP_sha256()) > 0, "signing the authority failed");
    ca_ = std::make_unique<Identity>(cert, key);

    // mkdtemp overwrites the X's in place, so the string must be writable and afterwards holds the
    // real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "talvoy-fakes-XXXXXX").string();
    require(mkdtemp(pattern.data()) != nullptr, "no temporary folder");
    folder_ = pattern;
    ca_file_ = folder_ / "test-authority.pem";
    std::ofstream out(ca_file_, std::ios::binary);
    out << ca_->certificate_pem();
    require(static_cast<bool>(out), "could not write the authority file");
}

TestAuthority::~TestAuthority() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

Identity TestAuthority::issue(const std::vector<std::string>& hosts) const {
    EVP_PKEY* key = new_key();
    X509* cert = new_certificate(key, hosts.empty() ? "localhost" : hosts.front());
    X509_set_issuer_name(cert, X509_get_subject_name(ca_->certificate()));
    std::string names;
    for (const auto& host : hosts) names += "DNS:" + host + ",";
    names += "IP:127.0.0.1";
    add_extension(cert, ca_->certificate(), NID_subject_alt_name, names);
    add_extension(cert, ca_->certificate(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert, ca_->certificate(), NID_key_usage, "critical,digitalSignature");
    add_extension(cert, ca_->certificate(), NID_ext_key_usage, "serverAuth");
    add_extension(cert, ca_->certificate(), NID_authority_key_identifier, "keyid:always");
    require(X509_sign(cert, ca_->key(), EVP_sha256()) > 0, "signing the server certificate failed");
    return Identity(cert, key);
}

}  // namespace talvoy::fakes
