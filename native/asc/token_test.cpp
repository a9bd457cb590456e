/*
 * Checks the JWTs that an AscClient signs from a stored key record: the exact header and claims
 * text, the choice between the iss and sub claims, and the error texts for records that do not
 * load and keys that do not sign. The tests put a secret into the fixture's store, load a client
 * by its reference and take the token apart with split. The signature is judged outside this
 * process: to_der and public_pem bring signature and key into the forms the openssl command reads,
 * and run starts that command.
 */
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "asc/test_support.h"
#include "base/encoding.h"
#include "vault/vault.h"

// POSIX leaves the declaration of environ to the program; run passes it on so that the child gets
// this process's environment.
extern char** environ;

namespace talvoy::asc {
namespace {

using test::AscTest;

// input is the text the signature covers, header and payload still encoded with the dot between
// them. The decoded JSON is kept as text beside the parsed form, so that a test can compare the
// order of the members.
struct Token {
    json::Json header, claims;
    std::string header_text, claims_text, input, signature;
};

// For "aa.bb.cc" first is 2 and second is 5: input is "aa.bb", the payload is the 2 characters
// from 3 on, and the signature starts at 6.
Token split(const std::string& token) {
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    Token out;
    out.input = token.substr(0, second);
    out.header_text = *base::base64url_decode(token.substr(0, first));
    out.claims_text = *base::base64url_decode(token.substr(first + 1, second - first - 1));
    out.signature = *base::base64url_decode(token.substr(second + 1));
    out.header = *json::parse(out.header_text);
    out.claims = *json::parse(out.claims_text);
    return out;
}

// An ES256 signature in a JWT is r and s, 32 big-endian bytes each, back to back; openssl dgst
// expects a DER sequence of the two integers. raw must therefore hold 64 bytes.
std::string to_der(const std::string& raw) {
    ECDSA_SIG* sig = ECDSA_SIG_new();
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.data());
    // ECDSA_SIG_set0 takes ownership of both numbers, so freeing sig frees them too.
    ECDSA_SIG_set0(sig, BN_bin2bn(bytes, 32, nullptr), BN_bin2bn(bytes + 32, 32, nullptr));
    // With a null der, i2d_ECDSA_SIG allocates the buffer itself, which is why it is released with
    // OPENSSL_free.
    unsigned char* der = nullptr;
    const int length = i2d_ECDSA_SIG(sig, &der);
    std::string out(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
    ECDSA_SIG_free(sig);
    return out;
}

std::string public_pem(const std::string& private_pem) {
    BIO* in = BIO_new_mem_buf(private_pem.data(), static_cast<int>(private_pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(out, key);
    char* data = nullptr;
    // data points into the memory of out, so the text is copied before the BIO is freed.
    const long size = BIO_get_mem_data(out, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(in);
    BIO_free(out);
    EVP_PKEY_free(key);
    return pem;
}

// Starts the program without a shell and waits for it. The answer is its exit code, or -1 when it
// could not be started or did not exit normally.
int run(std::vector<std::string> args) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which therefore have to live until the spawn
    // call returns; the list must end with a null pointer.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TokenTest : public AscTest {
protected:
    // Also runs after tests that created no folder; the error_code overload keeps a failed removal
    // from throwing.
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Verifies with the openssl command, which shares no code with our signer's JWS handling.
    bool openssl_verifies(const Token& token, const std::string& key_pem) {
        std::filesystem::create_directories(folder_);
        // Each stream is a temporary, so its file is flushed and closed at the end of the
        // statement, before openssl reads it.
        std::ofstream(folder_ / "input") << token.input;
        std::ofstream(folder_ / "signature.der", std::ios::binary) << to_der(token.signature);
        std::ofstream(folder_ / "key.pem") << public_pem(key_pem);
        return run({"openssl", "dgst", "-sha256", "-verify", (folder_ / "key.pem").string(), "-signature",
                    (folder_ / "signature.der").string(), (folder_ / "input").string()}) == 0;
    }
    // The UUID keeps tests that run at the same time out of each other's files.
    std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("talvoy-token-" + base::uuid_v4());
};

TEST_F(TokenTest, TeamKeyTokenVerifiesWithOpensslAndCarriesTheClaimsInOrder) {
    // The 987 milliseconds are cut off, not rounded: iat is 1784000000, and exp lies 900 seconds
    // after it.
    clock_.set_now_ms(1'784'000'000'987);
    const auto token = client().token();
    ASSERT_TRUE(token.ok()) << token.error();
    const Token parts = split(*token);
    EXPECT_EQ(parts.header_text, R"({"alg":"ES256","typ":"JWT","kid":"2X9R4HXF34"})");
    EXPECT_EQ(parts.claims_text, std::string(R"({"iss":")") + test::kIssuer +
                                     R"(","aud":"appstoreconnect-v1","iat":1784000000,"exp":1784000900})");
    EXPECT_EQ(parts.signature.size(), 64u);
    EXPECT_TRUE(openssl_verifies(parts, pem_));

    // The counter-checks: one more byte of input, then another key. Without them a command that
    // accepted everything would pass the test.
    Token tampered = parts;
    tampered.input += "x";
    EXPECT_FALSE(openssl_verifies(tampered, pem_));
    EXPECT_FALSE(openssl_verifies(parts, test::new_p8_key()));
}

TEST_F(TokenTest, IssuerRuleAndFreshTokensPerAttempt) {
    struct Case {
        json::Json secret;
        bool has_iss;
    };
    // An absent or null issuer gives a sub claim, a present one gives iss, even when it is empty.
    // The last row shows that "Team" with a capital letter is not held to the issuer rule of team
    // keys, and that an extra member does no harm.
    const Case cases[] = {
        {{{"keyType", "individual"}, {"keyId", "K"}, {"issuerId", nullptr}, {"privateKeyPem", pem_}}, false},
        {{{"keyType", "individual"}, {"keyId", "K"}, {"privateKeyPem", pem_}}, false},
        {{{"keyType", "individual"}, {"keyId", "K"}, {"issuerId", "I"}, {"privateKeyPem", pem_}}, true},
        {{{"keyType", "individual"}, {"keyId", "K"}, {"issuerId", ""}, {"privateKeyPem", pem_}}, true},
        {{{"keyType", "Team"}, {"keyId", "K"}, {"privateKeyPem", pem_}, {"extra", 1}}, false},
    };
    for (const auto& c : cases) {
        auto loaded = AscClient::load(env(), store(json::compact(c.secret)));
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        const auto claims = split(*loaded->token()).claims;
        EXPECT_EQ(claims.contains("iss"), c.has_iss) << c.secret.dump();
        EXPECT_EQ(claims.contains("sub"), !c.has_iss) << c.secret.dump();
        if (!c.has_iss) {
            EXPECT_EQ(claims["sub"], "user");
        }
        EXPECT_EQ(claims["exp"].get<std::int64_t>() - claims["iat"].get<std::int64_t>(), 900);
    }

    // One client, two calls a second apart: the second token has its own iat, so the first was not
    // reused.
    const auto first = client();
    const auto a = split(*first.token()).claims;
    clock_.advance(std::chrono::seconds(1));
    const auto b = split(*first.token()).claims;
    EXPECT_EQ(b["iat"].get<std::int64_t>(), a["iat"].get<std::int64_t>() + 1);
}

TEST_F(TokenTest, LoadFailures) {
    EXPECT_EQ(AscClient::load(env(), "ASC:abc").error(), "Invalid App Store Connect credential");
    EXPECT_EQ(AscClient::load(env(), "asc").error(), "Invalid App Store Connect credential");
    EXPECT_EQ(AscClient::load(env(), "google_play:x").error(), "Invalid App Store Connect credential");
    // The three references above fail on their form, without a read of the store: the prefix is
    // case-sensitive and includes the colon.
    EXPECT_EQ(secrets_.reads(), 0u);
    EXPECT_EQ(AscClient::load(env(), "asc:").error(), "Credential is unavailable");
    EXPECT_EQ(AscClient::load(env(), "asc:" + base::uuid_v4()).error(), "Credential is unavailable");

    const auto invalid = "Stored App Store Connect credential is invalid";
    EXPECT_EQ(AscClient::load(env(), store("not json")).error(), invalid);
    EXPECT_EQ(AscClient::load(env(), store(R"({"keyType":"team","issuerId":"I","privateKeyPem":"p"})")).error(), invalid);
    // A member given twice makes the record invalid; neither value is picked.
    EXPECT_EQ(AscClient::load(env(), store(R"({"keyType":"team","keyId":"K","keyId":"K","issuerId":"I","privateKeyPem":"p"})")).error(), invalid);
    EXPECT_EQ(AscClient::load(env(), store(R"({"keyType":"team","keyId":7,"issuerId":"I","privateKeyPem":"p"})")).error(), invalid);

    // For a team key an empty issuer counts as missing, unlike for the individual key in the test
    // above.
    const auto missing_issuer = "Team API key is missing its Issuer ID";
    EXPECT_EQ(AscClient::load(env(), store(R"({"keyType":"team","keyId":"K","privateKeyPem":"p"})")).error(), missing_issuer);
    EXPECT_EQ(AscClient::load(env(), store(R"({"keyType":"team","keyId":"K","issuerId":"","privateKeyPem":"p"})")).error(), missing_issuer);

    // A store that cannot be reached is told apart from one that lacks the reference, although
    // both get a well-formed reference.
    secrets_.set_unavailable(true);
    EXPECT_EQ(AscClient::load(env(), "asc:" + base::uuid_v4()).error(), vault::kNoKeyringAnswered);
}

TEST_F(TokenTest, UnusableKeysFailEveryRequestWithTheSigningText) {
    for (const std::string& key : {std::string("garbage"), test::rsa_pem()}) {
        const json::Json secret = {{"keyType", "team"}, {"keyId", "K"}, {"issuerId", "I"}, {"privateKeyPem", key}};
        auto loaded = AscClient::load(env(), store(json::compact(secret)));
        // Loading does not judge the key itself; an unusable one shows when a request needs its
        // token.
        ASSERT_TRUE(loaded.ok());
        const auto result = loaded->request("GET", "/v1/apps");
        EXPECT_EQ(result.failure().message, "Could not sign ASC token");
        // Status 0 stands for a failure without an HTTP answer, which the request count of 0 below
        // confirms.
        EXPECT_EQ(result.failure().status, 0);
    }
    EXPECT_EQ(fake_.server().request_count(), 0u);
}

}  // namespace
}  // namespace talvoy::asc
