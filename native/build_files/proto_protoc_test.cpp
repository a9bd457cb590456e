// Our protobuf reader beside protoc's own raw decoding of the same manifests: both must see the
// same fields, numbers, values and nesting.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "base/testing.h"
#include "build_files/proto.h"
#include "build_files/test_support.h"

// POSIX leaves this declaration to the program; posix_spawn below hands it to protoc as its
// environment.
extern char** environ;

namespace talvoy::build_files {
namespace {

using namespace testing;

// Bytes as protoc's text format quotes them (C escapes, octal for the rest).
std::string quoted(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : bytes) {
        // Where char is signed, 0xFF would be negative and print as a longer number; as an
        // unsigned byte it becomes \377.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\'': out += "\\'"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (byte < 0x20 || byte >= 0x7F) {
                // Room for the backslash, three digits and the terminating null. The fixed three
                // digits keep a digit that follows in the text from being read as part of the
                // escape.
                char octal[5];
                std::snprintf(octal, sizeof octal, "\\%03o", byte);
                out += octal;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// What `protoc --decode_raw` prints for a message, from our reader's fields: a non-empty byte
// field that decodes as a message is shown nested, like protoc does.
void render(const std::vector<ProtoField>& fields, const std::string& indent, std::string& out) {
    for (const auto& [number, value] : fields) {
        out += indent + std::to_string(number);
        if (const auto* v = std::get_if<std::uint64_t>(&value)) {
            out += ": " + std::to_string(*v) + "\n";
        } else if (std::holds_alternative<Fixed>(value)) {
            out += ": fixed\n";
        } else {
            const auto bytes = std::get<std::string_view>(value);
            // Empty bytes would decode as a message with no fields and print as empty braces, so
            // they are made to fail and come out as "". Other text is simply tried: in "manifest"
            // the 'm' (0x6D) reads as field 13 with four bytes, "anif", then 'e' asks for four
            // more and only "st" is left, so it is printed as a string.
            const auto nested = bytes.empty() ? Result<std::vector<ProtoField>>(fail("")) : proto_fields(bytes);
            if (nested) {
                out += " {\n";
                render(*nested, indent + "  ", out);
                out += indent + "}\n";
            } else {
                out += ": " + quoted(bytes) + "\n";
            }
        }
    }
}

std::string protoc_decode_raw(const fs::path& input, const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    // O_TRUNC matters because the test uses one output path for all its manifests: a shorter print
    // would otherwise keep the tail of the one before.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // argv needs writable, null-terminated strings that live until the spawn, hence the two local
    // copies.
    std::string program = TALVOY_PROTOC;
    std::string flag = "--decode_raw";
    char* argv[] = {program.data(), flag.data(), nullptr};
    pid_t child = 0;
    // posix_spawn returns the error number itself. After a failed start status stays 0, which
    // looks like a clean exit, so the check on started is what reports it.
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(started, 0);
    int status = 0;
    // The wait also makes sure that protoc has finished writing before the output is read.
    if (started == 0) ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(output);
    std::stringstream text;
    // The pattern ends in a newline, and newlines inside quoted text are printed escaped, so
    // quoted text cannot match it. The bytes "abcd" after key 0x0D are printed as 1: 0x64636261
    // and become 1: fixed.
    text << in.rdbuf();
    // Fixed-width values are skipped by our reader; compare only that they are there.
    return std::regex_replace(text.str(), std::regex(": 0x[0-9a-f]+\n"), ": fixed\n");
}

TEST(ProtocTest, OurReaderSeesWhatProtocSees) {
    if (std::string(TALVOY_PROTOC).empty()) GTEST_SKIP() << "protoc is missing (build_files_tools says so)";
    base::testing::TempFolder temp;
    // The literals are split after \x0D and \x11 because a hex escape takes in all the hex digits
    // that follow it, and "abcd" or "12345678" would be swallowed. The lone 0x0B is a key with
    // wire type 3, which our reader refuses, so it is rendered as text.
    const std::vector<std::string> manifests = {
        manifest({attribute("versionCode", "7"), attribute("versionName", "1.0"), attribute("package", "com.example")}),
        manifest({attribute("versionCode", "", 0x10, 7), attribute("versionName", "", 0x1FFFFFFFBULL, 6)}),
        manifest({attribute("package", "com.example"), attribute("package", "")},
                 pb_bytes(1, pb_bytes(4, attribute("package", "child")))),
        manifest({pb_bytes(2, "versionCode") + pb_bytes(6, "\x0B") + pb_int(5, 0x7F000001)}),
        pb_bytes(1, pb_bytes(3, "manifest") + "\x0D" "abcd" + "\x11" "12345678" + pb_bytes(4, "\t\"\\\x01\xff")),
    };
    for (std::size_t i = 0; i < manifests.size(); ++i) {
        const fs::path file = temp.path() / ("manifest-" + std::to_string(i) + ".pb");
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before protoc opens it.
        std::ofstream(file, std::ios::binary) << manifests[i];
        const auto fields = proto_fields(manifests[i]);
        ASSERT_TRUE(fields) << i << ": " << fields.error();
        std::string ours;
        render(*fields, "", ours);
        // The two spaces show that the name was found one level down, and the check keeps two
        // empty outputs from passing as equal.
        EXPECT_NE(ours.find("\n  3: \"manifest\"\n"), std::string::npos) << ours;
        EXPECT_EQ(ours, protoc_decode_raw(file, temp.path() / "out.txt")) << "manifest " << i;
    }
}

}  // namespace
}  // namespace talvoy::build_files
