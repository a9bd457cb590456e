/*
 * Tests the path from raw crash data to the text that is sent: reading the service address,
 * building and cleaning an event, framing it as an envelope, and reading stack lines and signal
 * records back into faults. Several event tests start from the fault that panic() builds, pass it
 * through fault_event() and before_send(), then parse the returned payload, so they judge the
 * outgoing text and not the value in memory. Times and addresses are mostly fixed literals, which
 * lets whole strings and JSON objects be compared.
 */
#include "crash/event.h"

#include <gtest/gtest.h>

#include "crash/crash_reports.h"
#include "crash/dsn.h"
#include "crash/signal_record.h"

namespace talvoy::crash {
namespace {

TEST(Dsn, ParsesOnlyCompleteHttpsAddresses) {
    // The surrounding spaces and the newline are part of the input. They must be gone from the
    // parsed text, because the envelope header repeats that text.
    const auto dsn = parse_dsn("  https://0a1b2c3d4e5f60718293a4b5c6d7e8f9@o1.ingest.sentry.io/42 \n");
    ASSERT_TRUE(dsn);
    EXPECT_EQ(dsn->text, "https://0a1b2c3d4e5f60718293a4b5c6d7e8f9@o1.ingest.sentry.io/42");
    EXPECT_EQ(dsn->envelope_url(), "https://o1.ingest.sentry.io/api/42/envelope/");
    EXPECT_EQ(dsn->auth_header("c/1"), "Sentry sentry_version=7, sentry_key=0a1b2c3d4e5f60718293a4b5c6d7e8f9, sentry_client=c/1");
    // A port stays with the host, while the project number moves from the end of the address to
    // behind "/api/".
    EXPECT_EQ(parse_dsn("https://k@host:8443/7")->envelope_url(), "https://host:8443/api/7/envelope/");

    // In order: empty, blank, no scheme, plain http, no key, an empty key, an empty host, an empty
    // project, a project that is not a number, no project at all, a space in the host, and a port
    // above 65535.
    for (const char* invalid : {"", "   ", "not a dsn", "http://k@host/1", "https://host/1", "https://@host/1",
                                "https://k@/1", "https://k@host/", "https://k@host/abc", "https://k@host",
                                "https://k@ho st/1", "https://k@host:99999/1"})
        EXPECT_FALSE(parse_dsn(invalid)) << invalid;
}

TEST(Environment, IsProductionOnlyForTheProductionDeployment) {
    EXPECT_EQ(environment_for("https://talvoy-app.convex.cloud", "talvoy-app"), "production");
    EXPECT_EQ(environment_for("https://happy-otter-1.convex.cloud", "talvoy-app"), "development");
    // With no production name to compare against, even this address counts as development.
    EXPECT_EQ(environment_for("https://talvoy-app.convex.cloud", ""), "development");
}

// A fault as the terminate handler would report it, with two frames, innermost first. The
// program's frame lies in a home folder so that scrubbing shows, and the libc frame has no
// function name. The JSON reverses the order, so the program is frame 1 there.
Fault panic(std::string message) {
    return Fault{"std::runtime_error", std::move(message), "terminate", std::nullopt,
                 {{"/home/alice/talvoy/bin/talvoy", "talvoy::app::run()+0x1f", 0x4005d2},
                  {"/lib/libc.so.6", "", 0x7f00}},
                 {}};
}

TEST(BeforeSend, DropsTheServerNameAndScrubsPaths) {
    // The message has a "/Users/" path and the program's frame a "/home/" path, so both forms are
    // checked. Time 0 must come out as the start of 1970.
    const json::Json event = fault_event(panic("cannot open /Users/owner/Projects/app"), {"talvoy-desktop@1.2.3", "production"}, 0);
    // The name has to be there beforehand, or its absence from the payload would prove nothing.
    ASSERT_TRUE(event.contains("server_name"));
    const auto payload = before_send(event);
    ASSERT_TRUE(payload);
    const json::Json sent = json::Json::parse(*payload);
    EXPECT_FALSE(sent.contains("server_name"));
    EXPECT_EQ(sent["level"], "fatal");
    EXPECT_EQ(sent["release"], "talvoy-desktop@1.2.3");
    EXPECT_EQ(sent["environment"], "production");
    EXPECT_EQ(sent["timestamp"], "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(sent["event_id"].get<std::string>().size(), 32u);
    for (const char* context : {"os", "device", "runtime"}) EXPECT_TRUE(sent["contexts"].contains(context)) << context;
    const json::Json& exception = sent["exception"]["values"][0];
    EXPECT_EQ(exception["type"], "std::runtime_error");
    EXPECT_EQ(exception["value"], "cannot open ~/Projects/app");
    EXPECT_EQ(exception["mechanism"], json::Json::parse(R"({"type":"terminate","handled":false})"));
    // Outermost frame first, module paths scrubbed.
    EXPECT_EQ(exception["stacktrace"]["frames"][0]["package"], "/lib/libc.so.6");
    EXPECT_EQ(exception["stacktrace"]["frames"][1]["package"], "~/talvoy/bin/talvoy");
    EXPECT_EQ(exception["stacktrace"]["frames"][1]["function"], "talvoy::app::run()+0x1f");
    EXPECT_EQ(exception["stacktrace"]["frames"][1]["instruction_addr"], "0x4005d2");
}

TEST(BeforeSend, LeavesAnEventWithoutPathsAsItWasApartFromTheServerName) {
    json::Json event = fault_event(panic("plain failure"), {"r", "development"}, 0);
    // Frame 1 is the program's, the one with a home folder in its path. With that replaced,
    // nothing is left to scrub.
    event["exception"]["values"][0]["stacktrace"]["frames"][1]["package"] = "/opt/talvoy/talvoy";
    const auto payload = before_send(event);
    ASSERT_TRUE(payload);
    // Erased from the expected side only after the call, so any other difference between event and
    // payload fails the comparison.
    event.erase("server_name");
    EXPECT_EQ(json::Json::parse(*payload), event);
}

TEST(BeforeSend, DropsAnEventThatCannotBeConverted) {
    json::Json event = fault_event(panic("x"), {"r", "e"}, 0);
    json::Json deep = json::Json::array();
    // Each pass wraps the previous array in a new one, which ends at 1001 nested levels.
    for (int i = 0; i < 1000; ++i) deep = json::Json::array({std::move(deep)});
    event["extra"] = std::move(deep);  // deeper than the JSON reader accepts
    EXPECT_FALSE(before_send(event));
}

TEST(FaultEvent, MakesInvalidUtf8MessagesSendable) {
    // The byte C3 opens a two-byte UTF-8 sequence, but the space after it cannot continue one, so
    // the message is not valid UTF-8.
    const json::Json event = fault_event(panic("bad \xC3 byte"), {"r", "e"}, 0);
    const auto payload = before_send(event);
    ASSERT_TRUE(payload);
    // EF BF BD is U+FFFD, the replacement character. It takes the place of the one bad byte, and
    // the text on both sides stays.
    EXPECT_EQ(json::Json::parse(*payload)["exception"]["values"][0]["value"], "bad \xEF\xBF\xBD byte");
}

TEST(Envelope, HasHeaderItemHeaderAndPayloadLines) {
    const Dsn dsn = *parse_dsn("https://abc@o1.ingest.sentry.io/42");
    // The time is in milliseconds, so the final 123 becomes ".123" in sent_at. The length of 14
    // counts the payload as written, with the escape as six characters, and leaves out the newline
    // that follows it.
    const std::string text = envelope(dsn, "0123", R"({"a":"\u00e9"})", 1700000000123);
    EXPECT_EQ(text,
              "{\"event_id\":\"0123\",\"dsn\":\"https://abc@o1.ingest.sentry.io/42\",\"sent_at\":\"2023-11-14T22:13:20.123Z\"}\n"
              "{\"type\":\"event\",\"length\":14,\"content_type\":\"application/json\"}\n"
              "{\"a\":\"\\u00e9\"}\n");
}

TEST(Images, DescribeTheLoadedBinariesForSymbolication) {
    // The first three groups have their bytes reversed: f1c3bcc0 becomes c0bcc3f1, 2798 becomes
    // 9827 and 65fe becomes fe65. The next eight bytes keep their order, and the last four are
    // dropped.
    EXPECT_EQ(debug_id("f1c3bcc0279865fe3058404b2831d9e64135386c"), "c0bcc3f1-9827-fe65-3058-404b2831d9e6");
    EXPECT_EQ(debug_id("f1c3bcc0"), "");

    const auto images = loaded_images();
    ASSERT_FALSE(images.empty());
    // The program comes first and by its real path, so this depends on the test executable's file
    // name.
    EXPECT_TRUE(images[0].path.ends_with("crash_tests")) << images[0].path;
    EXPECT_EQ(images[0].build_id.size(), 40u);  // the toolchain links a SHA-1 build id

    // Frames are placed in the images by their addresses, whatever name the stack's symbols gave
    // the program (argv[0]); only the images that hold frames are listed.
    Fault fault = panic("x");
    // The first address is 0x1000 into the first image, whose path then replaces "./talvoy". The
    // second lies below the base of libunused.so, so that image is left out and the frame keeps
    // its own module name.
    fault.frames = {{"./talvoy", "", 0x555500001000}, {"/lib/libc.so.6", "abort+0x10", 0x7f0000000010}};
    fault.images = {{"/home/alice/talvoy/bin/talvoy", 0x555500000000, 0x2000, "f1c3bcc0279865fe3058404b2831d9e64135386c"},
                    {"/lib/libunused.so", 0x7f0000002000, 0x1000, ""}};
    const json::Json sent = json::Json::parse(*before_send(fault_event(fault, {"r", "e"}, 0)));
    // Addresses are written as hex strings but the size as a number: 0x2000 is 8192.
    EXPECT_EQ(sent["debug_meta"], json::Json::parse(R"({"images":[{"type":"elf","code_file":"~/talvoy/bin/talvoy",
        "image_addr":"0x555500000000","image_size":8192,"code_id":"f1c3bcc0279865fe3058404b2831d9e64135386c",
        "debug_id":"c0bcc3f1-9827-fe65-3058-404b2831d9e6"}]})"));
    // A frame without a function gets no "function" key at all, not an empty one.
    EXPECT_EQ(sent["exception"]["values"][0]["stacktrace"]["frames"], json::Json::parse(R"([
        {"function":"abort+0x10","package":"/lib/libc.so.6","instruction_addr":"0x7f0000000010"},
        {"package":"~/talvoy/bin/talvoy","instruction_addr":"0x555500001000"}])"));
}

TEST(Frames, ReadBacktraceSymbolsLines) {
    struct Case {
        std::string line;
        Frame frame;
    };
    // The space before the bracket is optional. An offset without a function name is dropped, and
    // parentheses in a folder name stay in the module. An unreadable address gives 0 but keeps the
    // module, and a line with no brackets becomes the module as a whole.
    const Case cases[] = {
        {"./talvoy(+0x2180fa)[0x55d547ee50fa]", {"./talvoy", "", 0x55d547ee50fa}},
        {"/lib/libc.so.6(abort+0x10)[0x7f0010]", {"/lib/libc.so.6", "abort+0x10", 0x7f0010}},
        {"/home/alice/bin/talvoy(_ZN6talvoy3app3runEv+0x1f) [0x55d2]", {"/home/alice/bin/talvoy", "talvoy::app::run()+0x1f", 0x55d2}},
        {"/opt/my (app)/talvoy(+0x10)[0x20]", {"/opt/my (app)/talvoy", "", 0x20}},
        {"[0x4005d2]", {"", "", 0x4005d2}},
        {"/lib/x.so[0xnot]", {"/lib/x.so", "", 0}},
        {"something else", {"something else", "", 0}},
    };
    for (const auto& c : cases) {
        const Frame frame = parse_frame(c.line);
        EXPECT_EQ(frame.module, c.frame.module) << c.line;
        EXPECT_EQ(frame.function, c.frame.function) << c.line;
        EXPECT_EQ(frame.address, c.frame.address) << c.line;
    }
}

TEST(SignalRecord, ReadsWhatTheHandlerWrites) {
    // The second image has a space in its path and no build id, and both must survive being
    // written and read back.
    const std::vector<Image> images{{"/home/alice/bin/talvoy", 0x5555, 0x100, "abcd"}, {"/lib/lib c.so", 0x7f00, 0x10, ""}};
    const std::string text = signal_record_header({"talvoy-desktop@1.2.3", "production"}, images) +
                             "signal 11\n"
                             "frame 55d2 ./talvoy(_ZN6talvoy3app3runEv+0x1f)[0x55d2]\n"
                             "frame 7f05 [0x7f05]\n"
                             "frame 7f06\n"
                             // as an earlier version wrote them
                             "/home/alice/bin/talvoy(+0x1234) [0x55d3]\n";
    const auto record = read_signal_record(text);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->settings.release, "talvoy-desktop@1.2.3");
    EXPECT_EQ(record->settings.environment, "production");
    // The signal number is decimal, unlike the addresses in the frame lines.
    EXPECT_EQ(record->fault.type, "SIGSEGV");
    EXPECT_EQ(record->fault.value, "Fatal signal 11 (SIGSEGV)");
    EXPECT_EQ(record->fault.signal, 11);
    // Three tagged lines and the bare one. "frame 7f06" has no symbol text, yet its address alone
    // makes it a frame.
    ASSERT_EQ(record->fault.frames.size(), 4u);
    EXPECT_EQ(record->fault.frames[0].module, "./talvoy");
    EXPECT_EQ(record->fault.frames[0].function, "talvoy::app::run()+0x1f");
    EXPECT_EQ(record->fault.frames[0].address, 0x55d2u);
    EXPECT_EQ(record->fault.frames[1].address, 0x7f05u);
    EXPECT_EQ(record->fault.frames[2].address, 0x7f06u);
    EXPECT_EQ(record->fault.frames[3].module, "/home/alice/bin/talvoy");
    // The address comes from the brackets, not from the offset 0x1234 in the parentheses.
    EXPECT_EQ(record->fault.frames[3].address, 0x55d3u);
    ASSERT_EQ(record->fault.images.size(), 2u);
    EXPECT_EQ(record->fault.images[0].base, 0x5555u);
    EXPECT_EQ(record->fault.images[0].size, 0x100u);
    EXPECT_EQ(record->fault.images[0].build_id, "abcd");
    EXPECT_EQ(record->fault.images[1].path, "/lib/lib c.so");
    EXPECT_EQ(record->fault.images[1].build_id, "");

    // The last two end in a valid signal line, so the image line alone must cause the refusal: one
    // lacks fields, the other has a base that is not hexadecimal.
    for (const std::string& broken : {std::string(), std::string("something else\n"),
                                     signal_record_header({"r", "e"}), signal_record_header({"r", "e"}) + "signal x\n",
                                     signal_record_header({"r", "e"}) + "image 10 20\nsignal 6\n",
                                     signal_record_header({"r", "e"}) + "image zz 20 - /a\nsignal 6\n"})
        EXPECT_FALSE(read_signal_record(broken)) << broken;
}

}  // namespace
}  // namespace talvoy::crash
