/*
 * Checks the digests against published values, against each other and against the system's
 * checksum tools, so that the one-shot, incremental and file-based ways must agree. The
 * fingerprint tests pin down its alphabet, its length and its dependence on member order.
 */
#include "base/hash.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "base/encoding.h"
#include "base/files.h"
#include "base/testing.h"

extern char** environ;

namespace talvoy::base {
namespace {

namespace fs = std::filesystem;

TEST(Digests, MatchKnownVectors) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The raw form has 32 bytes, half the length of the hex text.
    EXPECT_EQ(sha256("abc").size(), 32u);
    EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");

    Sha256 incremental;
    incremental.update("a");
    // An empty piece must leave the digest as it was.
    incremental.update("");
    incremental.update("bc");
    EXPECT_EQ(incremental.finish_hex(), sha256_hex("abc"));
    Md5 pieces;
    pieces.update("ab");
    pieces.update("c");
    EXPECT_EQ(pieces.finish_hex(), md5_hex("abc"));
}

TEST(FileDigests, EqualSha256sumAndMd5sumForAFileLargerThanOneBlock) {
    const base::testing::TempFolder folder("talvoy-hash");
    const fs::path path = folder / "input.bin";
    std::string content;
    // 3 << 20 plus 12345 makes 3,158,073 bytes: three full 1 MiB blocks and a short one, so the
    // read loop has to carry its state across blocks.
    for (int i = 0; i < (3 << 20) + 12345; ++i) content += static_cast<char>((i * 131) ^ (i >> 7));
    ASSERT_TRUE(atomic_write(path, content));
    auto digest = file_sha256(path);
    ASSERT_TRUE(digest) << digest.error();
    EXPECT_EQ(*digest, sha256_hex(content));
    // The tool reads the file itself, which also shows that atomic_write stored the content
    // unchanged.
    EXPECT_EQ(*digest, base::testing::tool_digest("sha256sum", path));
    auto md5 = file_md5(path);
    ASSERT_TRUE(md5) << md5.error();
    EXPECT_EQ(*md5, base::testing::tool_digest("md5sum", path));
    fs::remove(path);
}

TEST(FileSha256, FailsWithAPlainSentence) {
    // Only the file name may appear in the message, not its folders.
    EXPECT_EQ(file_sha256("/nonexistent/folder/secret-name.bin").error(), "Could not read secret-name.bin.");
    // The folder opens but cannot be read, which takes the failure path inside the read loop.
    EXPECT_FALSE(file_sha256(::testing::TempDir()));  // a folder
}

TEST(OperationFingerprint, IsUnpaddedUrlSafeBase64OfTheCompactText) {
    json::Json input;
    input["operationId"] = "op-1";
    // Holds a slash and a three-byte UTF-8 character, both of which the compact text leaves
    // unescaped.
    input["name"] = "Spring / sale \xE2\x9C\x93";
    const std::string fingerprint = operation_fingerprint(input);
    EXPECT_TRUE(std::regex_match(fingerprint, std::regex("[A-Za-z0-9_-]{43}"))) << fingerprint;
    EXPECT_EQ(fingerprint, base64url_encode(sha256(json::compact(input))));
    // sha256("{}") in URL-safe Base64.
    EXPECT_EQ(operation_fingerprint(json::Json::object()), "RBNvo1WzZ4oRRq0W9-hknpT7T8If536DEMBg9hyq_4o");
    // Member order counts.
    json::Json swapped;
    swapped["name"] = input["name"];
    swapped["operationId"] = "op-1";
    EXPECT_NE(operation_fingerprint(swapped), fingerprint);
}

}  // namespace
}  // namespace talvoy::base
