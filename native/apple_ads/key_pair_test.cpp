// Keys are checked against the openssl command, which shares no code with ours beyond the
// library: it must accept the generated key, derive the same public key, and convert a SEC1
// key to the same PKCS #8 text that we make.
#include "apple_ads/key_pair.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "base/encoding.h"

extern char** environ;

namespace talvoy::apple_ads {
namespace {

namespace fs = std::filesystem;

class KeyPairTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder_); }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Runs a program (no shell) with its standard output in `out`; answers its exit status.
    int run(std::vector<std::string> args, const std::string& out = "/dev/null") {
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
        return folder_ / name;
    }
    std::string read(const std::string& name) {
        std::ifstream in(folder_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A key made by the openssl command in `form` ("sec1" or "pkcs8"), or of another algorithm.
    std::string openssl_key(std::vector<std::string> args) {
        EXPECT_EQ(run(std::move(args), (folder_ / "made.pem").string()), 0);
        return read("made.pem");
    }
    std::string sec1_key() { return openssl_key({"openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout"}); }

    fs::path folder_ = fs::temp_directory_path() / ("talvoy-apple-ads-keys-" + base::uuid_v4());
};

TEST_F(KeyPairTest, GeneratedKeyPassesOpensslAndItsPublicHalfIsOurs) {
    auto pair = generate_key_pair();
    ASSERT_TRUE(pair.ok()) << pair.error();
    EXPECT_TRUE(pair->private_key_pem.starts_with("-----BEGIN PRIVATE KEY-----\n"));
    EXPECT_TRUE(pair->private_key_pem.ends_with("-----END PRIVATE KEY-----\n"));
    EXPECT_TRUE(pair->public_key_pem.starts_with("-----BEGIN PUBLIC KEY-----\n"));
    const auto key = write("key.pem", pair->private_key_pem).string();
    EXPECT_EQ(run({"openssl", "pkey", "-in", key, "-check", "-noout"}), 0);
    ASSERT_EQ(run({"openssl", "pkey", "-in", key, "-pubout"}, (folder_ / "pub.pem").string()), 0);
    EXPECT_EQ(read("pub.pem"), pair->public_key_pem);
    // Our own normalisation keeps a key in this form as it is.
    EXPECT_EQ(normalize_private_key_pem(pair->private_key_pem).value(), pair->private_key_pem);
    EXPECT_NE(generate_key_pair()->private_key_pem, pair->private_key_pem);
}

TEST_F(KeyPairTest, Sec1KeyBecomesThePkcs8KeyOpensslMakesAndStaysSoWhenPastedAgain) {
    const std::string sec1 = sec1_key();
    ASSERT_EQ(run({"openssl", "pkcs8", "-topk8", "-nocrypt", "-in", write("sec1.pem", sec1).string()},
                  (folder_ / "p8.pem").string()),
              0);
    auto normalized = normalize_private_key_pem("\n  " + sec1 + "\n\n");
    ASSERT_TRUE(normalized.ok()) << normalized.error();
    EXPECT_EQ(*normalized, read("p8.pem"));
    EXPECT_EQ(normalize_private_key_pem(*normalized).value(), *normalized);
}

TEST_F(KeyPairTest, Pkcs8BlockIsCutOutOfTheSurroundingTextAndWinsOverASec1Block) {
    const std::string pkcs8 = generate_key_pair()->private_key_pem;
    const std::string body = pkcs8.substr(0, pkcs8.size() - 1);  // without the final line feed
    EXPECT_EQ(normalize_private_key_pem("key for Tide:\r\n" + body + " trailing notes").value(), pkcs8);
    EXPECT_EQ(normalize_private_key_pem(sec1_key() + pkcs8).value(), pkcs8);
}

TEST_F(KeyPairTest, KeysThatAreNotUsableP256PrivateKeysAreRefused) {
    const std::string pkcs8 = generate_key_pair()->private_key_pem;
    const std::string p384 = openssl_key({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-384"});
    const std::string rsa = openssl_key({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024"});
    const std::string encrypted = openssl_key({"openssl", "pkcs8", "-topk8", "-v2", "aes-256-cbc", "-passout",
                                               "pass:secret", "-in", write("plain.pem", pkcs8).string()});
    std::string broken = pkcs8;
    broken[133] = broken[133] == 'A' ? 'B' : 'A';  // the public point no longer fits the scalar
    const auto end = pkcs8.find("-----END");
    const std::string reversed = pkcs8.substr(end) + pkcs8.substr(0, end);
    const std::string cases[] = {"", "   \n", p384, rsa, encrypted, broken, reversed,
                                 generate_key_pair()->public_key_pem,
                                 "-----BEGIN EC PRIVATE KEY-----\nAAAA\n-----END EC PRIVATE KEY-----\n"};
    for (const auto& text : cases)
        EXPECT_EQ(normalize_private_key_pem(text).error(), "Invalid Apple Ads private key") << text;
}

TEST_F(KeyPairTest, BlockExtractionNeedsBothBoundariesInOrder) {
    EXPECT_EQ(extract_pem_block("x-----BEGIN A-----\nQQ==\n-----END A-----y", "A").value(),
              "-----BEGIN A-----\nQQ==\n-----END A-----\n");
    EXPECT_FALSE(extract_pem_block("-----END A----- -----BEGIN A-----", "A").ok());
    EXPECT_FALSE(extract_pem_block("-----BEGIN A-----", "A").ok());
}

}  // namespace
}  // namespace talvoy::apple_ads
