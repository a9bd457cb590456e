#include "url/url.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/json.h"
#include "base/testing.h"

extern char** environ;

namespace talvoy::url {
namespace {

namespace fs = std::filesystem;

// Inputs whose parse must agree with Node's URL, byte for byte, failures included.
const std::vector<std::string> kInputs = {
    // deployment addresses
    "https://happy-otter-123.convex.cloud",
    "  https://Happy-Otter-123.CONVEX.cloud/  ",
    "HTTPS://happy-otter-123.convex.cloud//",
    "https://happy-otter-123.convex.cloud/a/b/?x=1",
    "http://happy-otter-123.convex.cloud",
    "https://happy-otter-123.convex.cloud:443/",
    "https://happy-otter-123.convex.cloud:8443",
    "https://h:0443/",
    "https://h:65536/",
    "https://h:12a/",
    "https://h:/",
    "https:happy-otter-123.convex.cloud",
    "https:\\\\host\\a\\b",
    "https://",
    "https://:443/",
    "https://user:pa:ss@host/",
    "https://user@/",
    "https://a@b@host/",
    "https://us%20er:p@ss@host/",
    "not a url",
    "",
    "//no-scheme.example",
    "1https://x",
    // IPv4 and IPv6 hosts
    "https://127.0.0.1/",
    "https://127.1/",
    "https://0x7f.0.0.1/",
    "https://0177.0.0.1/",
    "https://2130706433/",
    "https://4294967296/",
    "https://256.0.0.1/",
    "https://1.2.3.4.5/",
    "https://1.2.3.4./",
    "https://127.1./",
    "https://0x7f.1./",
    "https://2130706433./",
    "https://169.254.169.254./latest",
    "https://127.0.0.1%2e/",
    "https://１２７.0.0.1/",
    "https://127。0。0。1/",
    "https://09.1.1.1/",
    "https://1.2.3.09a/",
    "https://0x/",
    "https://[::1]/",
    "https://[0:0:0:0:0:0:0:1]:8080/",
    "https://[2001:DB8::A:0:0:1]/",
    "https://[1:0:0:2:0:0:0:3]/",
    "https://[::ffff:192.168.1.1]/",
    "https://[::1/",
    "https://[1::2::3]/",
    "https://[1:2:3:4:5:6:7:8:9]/",
    "https://[::1.2.3.256]/",
    "talvoy://[::1]/x",
    // hosts and domains
    "https://EXAMPLE.com./",
    "https://ex%41mple.com/",
    "https://exa mple.com/",
    "https://exa%20mple.com/",
    "https://ex|ample.com/",
    "https://b\xC3\xBC" "cher.example/",
    "https://xn--bcher-kva.example/",
    "https://xn--a.example/",
    "https://a..b/",
    "https://under_score.example/",
    "https://%zz.example/",
    // the application's scheme and other non-special schemes
    "talvoy://auth/callback?code=abc",
    "TALVOY://AUTH/callback?code=abc",
    "talvoy://auth/callback/?code=abc",
    "talvoy://auth/other?code=abc",
    "talvoy://auth/callback?code=a%20b",
    "talvoy://auth/callback?code=a+b&state=x%2By",
    "talvoy://auth/callback?code=a&code=b",
    "talvoy://auth/callback?error=&code=c",
    "talvoy://auth/callback?code=%E2%82%AC&x=%FF",
    "talvoy://auth/callback?=v&&k&k2=",
    "talvoy://auth/callback",
    "talvoy://auth/callback#frag",
    "talvoy://user:pw@auth:99/callback?code=x#y",
    "talvoy://auth",
    "talvoy://",
    "talvoy:///callback",
    "talvoy://:1/x",
    "talvoy://a b/",
    "talvoy://AUTH%41/",
    "talvoy:auth/callback",
    "talvoy:/auth/callback",
    "talvoy:/.//x",
    "mailto:Someone@Example.com?subject=hi",
    // paths, queries and fragments
    "https://h/a/./b/../c",
    "https://h/a/%2e/b/%2E%2e/c",
    "https://h/a/..",
    "https://h/..",
    "https://h/a b/{c}^`",
    "https://h/a?b c'd\"e<f>",
    "talvoy://h/a?b c'd",
    "https://h/a#b c`d\"",
    "https://h/\xE2\x82\xAC?\xE2\x82\xAC#\xE2\x82\xAC",
    "https://h/a\tb\nc",
    "https://h/?#",
    "https://h/p?q#f#g",
    "file:///tmp/x",
    "file://localhost/tmp/x",
    "file://server/share",
    "ws://h:80/",
    "wss://h:443/",
    "ftp://h:21/",
};

json::Json describe(const std::string& input) {
    json::Json out;
    out["input"] = input;
    auto url = parse_url(input);
    if (!url) {
        out["failure"] = true;
        return out;
    }
    out["href"] = url->href();
    out["protocol"] = url->scheme + ":";
    out["username"] = url->username;
    out["password"] = url->password;
    out["hostname"] = url->host.value_or("");
    out["port"] = url->port ? std::to_string(*url->port) : "";
    out["pathname"] = url->pathname();
    out["search"] = url->search();
    out["hash"] = url->hash();
    json::Json query = json::Json::array();
    for (const auto& [name, value] : parse_form(url->query.value_or(""))) query.push_back({name, value});
    out["query"] = query;
    return out;
}

int run_node(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(UrlParser, AgreesWithNodeUrlOnEveryInput) {
    const char* source = std::getenv("TALVOY_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    if (run_node({"node", "--version"}) != 0) {
        if (base::testing::test_tools_required()) FAIL() << "this test needs node, which is not installed";
        GTEST_SKIP() << "node is not installed";
    }

    const fs::path folder = fs::temp_directory_path() / ("talvoy-url-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path inputs = folder / "inputs.json", expected_file = folder / "expected.json";
    std::ofstream(inputs) << json::compact(json::Json(kInputs));
    const fs::path script = fs::path(source) / "native/url/testdata/whatwg_url.mjs";
    ASSERT_EQ(run_node({"node", script.string(), inputs.string(), expected_file.string()}), 0);
    std::stringstream text;
    text << std::ifstream(expected_file).rdbuf();
    fs::remove_all(folder);

    auto expected = json::parse(text.str());
    ASSERT_TRUE(expected.ok()) << expected.error();
    ASSERT_EQ(expected->size(), kInputs.size());
    for (std::size_t i = 0; i < kInputs.size(); ++i) {
        const json::Json mine = describe(kInputs[i]);
        EXPECT_EQ(json::compact(mine), json::compact((*expected)[i])) << "input: " << kInputs[i];
    }
}

TEST(UrlParser, PercentDecodeKeepsBrokenEscapes) {
    EXPECT_EQ(percent_decode("a%20b%2"), "a b%2");
    EXPECT_EQ(percent_decode("%zz%4a"), "%zzJ");
}

TEST(UrlParser, FormEncodingEscapesAllButTheUnreservedSetAndReadsBack) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"redirect_uri", "http://127.0.0.1:5000"}, {"a b", "x+y&z=1*-._~"}, {"e", "\xc3\xa9"}, {"", ""}};
    const std::string text = form_encode(pairs);
    EXPECT_EQ(text, "redirect_uri=http%3A%2F%2F127.0.0.1%3A5000&a+b=x%2By%26z%3D1*-._%7E&e=%C3%A9&=");
    EXPECT_EQ(parse_form(text), pairs);
}

}  // namespace
}  // namespace talvoy::url
