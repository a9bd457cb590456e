/*
 * Exercises the scope check with tables of accepted and refused addresses, then the choice of
 * opener and the path from the page through the check to it. No test opens anything on the
 * desktop: the recording double writes to a temporary file, and the system opener is only
 * constructed.
 */
#include "plugins/opener.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "base/encoding.h"
#include "base/files.h"

namespace talvoy::plugins {
namespace {

TEST(OpenerScope, AllowsMailTelephoneAndWebAddressesOnly) {
    for (const char* url : {"https://talvoy.app/download", "http://localhost:1420/", "HTTPS://Example.com",
                            "mailto:support@talvoy.app", "tel:+4930123456"})
        EXPECT_TRUE(check_opener_scope(url).ok()) << url;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "talvoy://auth/callback", "ftp://x",
                            "https:relative", "https://", "/usr/bin/xterm", "", "https://x.com/a b",
                            "https://x.com/\n--help", "smb://host/share", " https://leading.space"})
        EXPECT_EQ(check_opener_scope(url).error(), std::string("Not allowed to open url ") + url) << url;
}

TEST(OpenerScope, MailAddressesCarryOnlyMailFieldsAndPlainRecipients) {
    for (const char* url : {"mailto:support@talvoy.app?subject=Hi%20there&body=Line%0A2",
                            "mailto:a@b.c?CC=d@e.f&bcc=g@h.i&", "mailto:?subject=x",
                            "mailto:a@b.c?subject=%E2%80%AEreversed"})  // the subject is the user's text
        EXPECT_TRUE(check_opener_scope(url).ok()) << url;
    // Field names are compared without decoding, so "%61ttach" fails although it spells attach.
    // Recipients are decoded first, in cc as well as before the question mark. The split literal
    // keeps the a of the address out of the \x8F escape.
    for (const char* url : {"mailto:a@b.c?attach=/home/user/.ssh/id_ed25519", "mailto:a@b.c?subject=x&Attachment=y",
                            "mailto:a@b.c?to=d@e.f", "mailto:a@b.c?%61ttach=y",
                            "mailto:moc.evil%E2%80%AE@talvoy.app", "mailto:a@b.c?cc=x%e2%81%a6@y.z",
                            "mailto:\xE2\x80\x8F" "a@b.c", "mailto:a%D8%9C@b.c"})
        EXPECT_EQ(check_opener_scope(url).error(), std::string("Not allowed to open url ") + url) << url;
}

// U+061C, U+200E, U+200F, U+202A to U+202E and U+2066 to U+2069, as UTF-8.
TEST(OpenerScope, WebAndTelephoneAddressesWithABidirectionalControlAreRefused) {
    const char* controls[] = {"\xD8\x9C",     "\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\xAA",
                              "\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE",
                              "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9"};
    for (const std::string control : controls) {
        std::string encoded;
        for (const char c : control) encoded += "%" + base::hex_lower(std::string(1, c));
        for (const std::string& url : {"https://talvoy.app/" + control + "gpj.exe", "http://exa" + control + "mple.com/",
                                       "https://talvoy.app/?q=" + encoded, "tel:+49" + control + "30123456",
                                       "HTTPS://x.com/" + encoded + "txt"})
            EXPECT_EQ(check_opener_scope(url).error(), "Not allowed to open url " + url) << url;
    }
    // The dash is E2 80 94: it shares two bytes with some of the controls, but 94 lies between the
    // refused 8F and AA.
    EXPECT_TRUE(check_opener_scope("https://talvoy.app/caf%C3%A9?q=%E2%80%94").ok());  // other characters pass
}

TEST(Opener, RecordingDoubleIsChosenByTheTestSetting) {
    const auto file = std::filesystem::temp_directory_path() / ("talvoy-opener-" + std::to_string(::getpid()));
    // The recorder appends, so a leftover file would add lines to the comparison below.
    std::filesystem::remove(file);
    ::setenv("TALVOY_TEST_OPENER", file.c_str(), 1);
    // The variable is read inside this call, so clearing it afterwards does not change the opener
    // made.
    auto opener = make_opener();
    ::unsetenv("TALVOY_TEST_OPENER");
    ASSERT_NE(dynamic_cast<RecordingOpener*>(opener.get()), nullptr);

    EXPECT_TRUE(open_url_from_page(*opener, "https://talvoy.app/download").ok());
    EXPECT_FALSE(open_url_from_page(*opener, "file:///etc/passwd").ok());
    // Calling the opener directly skips the scope check; the refused file address above leaves no
    // line in the record.
    EXPECT_TRUE(opener->open("mailto:support@talvoy.app").ok());
    EXPECT_EQ(base::read_file(file).value_or(""), "https://talvoy.app/download\nmailto:support@talvoy.app\n");
    std::filesystem::remove(file);

    EXPECT_NE(dynamic_cast<SystemOpener*>(make_opener().get()), nullptr);
}

}  // namespace
}  // namespace talvoy::plugins
