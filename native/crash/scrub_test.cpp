#include "crash/scrub.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace talvoy::crash {
namespace {

TEST(ScrubText, RewritesHomeFolderNames) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"/Users/owner/Library/Logs/app.log", "~/Library/Logs/app.log"},
        {"C:\\Users\\guest\\AppData\\x", "~\\AppData\\x"},
        {"open /Users/owner/a and /Users/guest/b", "open ~/a and ~/b"},
        {"d:\\Users\\guest\\x", "~\\x"},
        {"/home/alice/projects/app", "~/projects/app"},
        {"at /srv/home/bob/x", "at /srv~/x"},  // the form is found anywhere, as the macOS one is
        {"'/Users/o\xC3\xA9/x'", "'~/x'"},      // non-ASCII names
        // Left as they are: no separator after the name, an empty name, a space inside it, a
        // digit in place of the drive letter.
        {"/Users/owner", "/Users/owner"},
        {"/Users/own er/x", "/Users/own er/x"},
        {"/Users//x", "/Users//x"},
        {"/Users/own\xE2\x80\x83x/y", "/Users/own\xE2\x80\x83x/y"},  // an em space (Unicode white space)
        {"9:\\Users\\guest\\x", "9:\\Users\\guest\\x"},
        {"C:\\Users\\my name\\x", "C:\\Users\\my name\\x"},
        {"/Users/a\\b/x", "/Users/a\\b/x"},
        {"no paths here", "no paths here"},
        {"", ""},
        // A form that does not count does not hide a later one in the same text.
        {"9:\\Users\\guest\\x then d:\\Users\\bob\\y", "9:\\Users\\guest\\x then ~\\y"},
        {"/Users/owner and /Users/guest/b", "/Users/owner and ~/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(scrub_text(c.in, ""), c.out) << c.in;
}

TEST(ScrubText, RewritesTheRunningUsersHomeWhereverItStands) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"/var/lib/svc/data.db", "~/data.db"},
        {"HOME=/var/lib/svc", "HOME=~"},
        {"cwd \"/var/lib/svc\"", "cwd \"~\""},
        {"/var/lib/svc", "~"},
        {"file:///var/lib/svc/a", "file://~/a"},
        // Another folder whose name merely starts or ends the same way stays.
        {"/var/lib/svc2/a", "/var/lib/svc2/a"},
        {"/opt/var/lib/svc/a", "/opt/var/lib/svc/a"},
    };
    for (const auto& c : cases) EXPECT_EQ(scrub_text(c.in, "/var/lib/svc"), c.out) << c.in;
    // A Linux home at the end of a text is the user's own when it is the running user's home.
    EXPECT_EQ(scrub_text("cd /home/alice", "/home/alice"), "cd ~");
    EXPECT_EQ(scrub_text("cd /home/alice", ""), "cd /home/alice");
}

TEST(ScrubValue, RewritesValuesNeverMemberNames) {
    json::Json value = json::Json::parse(R"({
        "/Users/owner/key/": "/Users/owner/Projects/app",
        "list": ["C:\\Users\\guest\\x", 1, true, null, 2.5, {"deep": "/home/alice/y"}],
        "plain": "unchanged"
    })");
    scrub_value(value, "");
    EXPECT_EQ(value, json::Json::parse(R"({
        "/Users/owner/key/": "~/Projects/app",
        "list": ["~\\x", 1, true, null, 2.5, {"deep": "~/y"}],
        "plain": "unchanged"
    })"));
}

TEST(CurrentHome, ComesFromHomeWithoutTrailingSlashes) {
    const char* saved = std::getenv("HOME");
    const std::string restore = saved ? saved : "";
    setenv("HOME", "/home/tester//", 1);
    EXPECT_EQ(current_home(), "/home/tester");
    setenv("HOME", "/", 1);
    EXPECT_EQ(current_home(), "");  // the root folder names nobody
    if (saved) {
        setenv("HOME", restore.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

}  // namespace
}  // namespace talvoy::crash
