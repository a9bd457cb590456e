/*
 * Writes small archives, valid, damaged and hostile, and checks what inspect() and the readers
 * beneath it make of them. Three outcomes are kept apart: a build with its identity, a build
 * listed without identity because its inside could not be read, and a failure for files that are
 * no build or exceed the readers' limits. Most checks go through the JSON form of a build, where
 * an unread identity field is an absent key. Reader messages that inspect() drops are checked by
 * calling the readers directly. The hostile cases also run find() over the same folder, to show
 * that one refused file does not spoil the others.
 */
#include <gtest/gtest.h>

#include "base/files.h"
#include "base/testing.h"
#include "build_files/archive.h"
#include "build_files/find.h"
#include "build_files/inspect.h"
#include "build_files/plist_guard.h"
#include "build_files/test_support.h"
#include "zip_guard/test_archives.h"

namespace talvoy::build_files {
namespace {

using namespace testing;
using json::Json;

// ASSERT_TRUE returns from this helper alone, so after a failed write the calling test still runs
// on with the failure recorded.
void write_text(const fs::path& path, const std::string& text) { ASSERT_TRUE(base::atomic_write(path, text)); }

class InspectTest : public ::testing::Test {
protected:
    fs::path file(const std::string& name) const { return temp_.path() / name; }
    Json inspected(const fs::path& path) const {
        const auto build = inspect(path);
        EXPECT_TRUE(build) << build.error();
        // A failed inspection gives a null Json, which is why the erase below is guarded. The
        // modification time differs from run to run and would break comparisons with fixed values.
        Json out = build ? to_json(*build) : Json();
        if (out.is_object()) out.erase("modifiedAt");
        return out;
    }
    // An .ipa whose Info.plist holds the usual identity, in either form.
    fs::path ipa(const std::string& name, bool binary) const {
        const auto path = file(name);
        // The folder entry comes first, so the reader has to pass over a name that is not an app's
        // Info.plist before it reaches the right one.
        write_zip(path, {{"Payload/", ""},
                         {"Payload/Demo.app/Info.plist",
                          info_plist({{"CFBundleShortVersionString", plist_new_string("2.1")},
                                      {"CFBundleVersion", plist_new_string("42")},
                                      {"CFBundleIdentifier", plist_new_string("com.example.demo")},
                                      {"ITSAppUsesNonExemptEncryption", plist_new_bool(0)}},
                                     binary)}});
        return path;
    }

    base::testing::TempFolder temp_;
};

TEST_F(InspectTest, BothPlistFormsGiveTheSameBuild) {
    const Json xml = inspected(ipa("Demo.ipa", false));
    Json binary = inspected(ipa("Bin.IPA", true));
    EXPECT_EQ(binary["kind"], "ipa");
    EXPECT_EQ(binary["fileName"], "Bin.IPA");
    // Path, name and size differ between the two files by construction; copying them over leaves
    // the kind and the identity to be compared. The upper-case extension above shows that the kind
    // is lowered while the file name keeps its case.
    binary["path"] = xml["path"];
    binary["fileName"] = xml["fileName"];
    binary["size"] = xml["size"];
    EXPECT_EQ(binary, xml);
    const Json expected = {{"path", file("Demo.ipa").native()},
                           {"fileName", "Demo.ipa"},
                           {"kind", "ipa"},
                           {"size", fs::file_size(file("Demo.ipa"))},
                           {"versionName", "2.1"},
                           {"buildNumber", "42"},
                           {"appId", "com.example.demo"},
                           {"usesNonExemptEncryption", false}};
    // Comparing the dumps checks the serialized text, not merely that the values are equal.
    EXPECT_EQ(xml.dump(), expected.dump());
}

TEST_F(InspectTest, IdentityKeysOfOtherTypesAreLeftOut) {
    write_zip(file("Typed.ipa"), {{"Payload/Typed.app/Info.plist",
                                   info_plist({{"CFBundleVersion", plist_new_uint(42)},
                                               {"CFBundleIdentifier", plist_new_string("com.example.typed")},
                                               {"ITSAppUsesNonExemptEncryption", plist_new_string("NO")}},
                                              false)}});
    // Values are not converted between types: the integer 42 gives no build number and the string
    // "NO" gives no encryption answer. A mistyped key affects just its own field, so the app id is
    // still read.
    const Json build = inspected(file("Typed.ipa"));
    EXPECT_EQ(build["appId"], "com.example.typed");
    EXPECT_FALSE(build.contains("buildNumber"));
    EXPECT_FALSE(build.contains("usesNonExemptEncryption"));
    EXPECT_FALSE(build.contains("versionName"));
}

TEST_F(InspectTest, AStringHoldingANulEndsThere) {
    // The length of 90 is passed explicitly because a string built from the literal alone would
    // stop at the NUL, after "2.1", and lose the rest of the plist.
    write_zip(file("Nul.ipa"), {{"Payload/Nul.app/Info.plist",
                                 std::string("<plist><dict><key>CFBundleShortVersionString</key><string>2.1\0beta"
                                             "</string></dict></plist>", 90)}});
    const auto build = inspect(file("Nul.ipa"));
    ASSERT_TRUE(build) << build.error();
    EXPECT_EQ(build->info.version_name, "2.1");
}

TEST_F(InspectTest, TheFirstAppInfoPlistInDirectoryOrderCounts) {
    const auto plist = [](const char* id) { return info_plist({{"CFBundleIdentifier", plist_new_string(id)}}, false); };
    // The first five names each miss the pattern "Payload/<name>.app/Info.plist" in one way, among
    // them a bundle folder called just "app" and a lower-case "payload". Second.app is written
    // before First.app, so sorting the names would give the wrong answer.
    write_zip(file("Order.ipa"), {{"Payload/Demo.app/Frameworks/X.framework/Info.plist", plist("nested")},
                                  {"Payload/app/Info.plist", plist("no-suffix")},
                                  {"Payload/Demo.app/Info.plist/x", plist("four-parts")},
                                  {"Payload/Demo.appx/Info.plist", plist("wrong-suffix")},
                                  {"payload/Demo.app/Info.plist", plist("lower-case")},
                                  {"Payload/Second.app/Info.plist", plist("second")},
                                  {"Payload/First.app/Info.plist", plist("first")}});
    EXPECT_EQ(inspected(file("Order.ipa"))["appId"], "second");
}

TEST_F(InspectTest, DamagedBuildsAreStillInspectedWithoutIdentity) {
    write_text(file("NotZip.ipa"), "not a zip archive");
    write_zip(file("NoPlist.ipa"), {{"Payload/Demo.app/Other.plist", "x"}});
    write_zip(file("Malformed.ipa"), {{"Payload/Demo.app/Info.plist", "<plist><dict><key>"}});
    write_zip(file("ArrayRoot.ipa"), {{"Payload/Demo.app/Info.plist", "<plist><array/></plist>"}});
    write_zip(file("NoManifest.aab"), {{"base/manifest/Other.xml", "x"}});
    // The byte 0x0B is a protobuf tag for field 1 with wire type 3, which the decoder refuses.
    // NoRoot.aab below decodes well but has its bytes in field 2, where no root element is looked
    // for.
    write_zip(file("BadManifest.aab"), {{"base/manifest/AndroidManifest.xml", "\x0B"}});
    write_zip(file("NoRoot.aab"), {{"base/manifest/AndroidManifest.xml", pb_bytes(2, "text")}});
    for (const char* name : {"NotZip.ipa", "NoPlist.ipa", "Malformed.ipa", "ArrayRoot.ipa", "NoManifest.aab",
                             "BadManifest.aab", "NoRoot.aab"}) {
        const Json build = inspected(file(name));
        // None of these failures is one of the refusals that is_refused() names, so inspect()
        // still succeeds and leaves the identity empty.
        EXPECT_EQ(build.size(), 4u) << name << ": " << build.dump();  // path, fileName, kind, size
    }
}

TEST_F(InspectTest, ReaderFailuresSayWhatIsWrong) {
    write_text(file("NotZip.ipa"), "not a zip archive");
    write_zip(file("NoPlist.ipa"), {{"Payload/Demo.app/Other.plist", "x"}});
    write_zip(file("Malformed.ipa"), {{"Payload/Demo.app/Info.plist", "<plist><dict><key>"}});
    write_zip(file("NoManifest.aab"), {{"base/manifest/Other.xml", "x"}});
    write_zip(file("NoRoot.aab"), {{"base/manifest/AndroidManifest.xml", pb_bytes(2, "text")}});
    // The readers run while this list is built, so the files must be written before it. Calling
    // them directly also skips the stat in inspect(), which is why a missing file is reported here
    // as one that could not be opened.
    const std::vector<std::pair<Result<BuildInfo>, std::string>> cases = {
        {read_ipa_info(file("missing.ipa")), "Could not open the build file"},
        {read_ipa_info(file("NotZip.ipa")), "The build file is not a valid archive"},
        {read_ipa_info(file("NoPlist.ipa")), "The build has no Info.plist"},
        {read_ipa_info(file("Malformed.ipa")), "The build's Info.plist is not readable"},
        {read_aab_info(file("NoManifest.aab")), "The build has no manifest"},
        {read_aab_info(file("NoRoot.aab")), "The bundle manifest has no root element"},
    };
    for (const auto& [read, error] : cases) {
        ASSERT_FALSE(read) << error;
        EXPECT_EQ(read.error(), error);
    }
}

TEST_F(InspectTest, OnlyBuildFilesAreInspected) {
    write_text(file("notes.txt"), "x");
    write_text(file(".ipa"), "x");
    fs::create_directories(file("Folder.ipa"));
    // ".ipa" is a bare name whose only dot is the first character, so it has no extension. The
    // folder passes the extension check and is turned away later, because it is not a regular
    // file.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"notes.txt", "Choose an .ipa or .aab file"},
        {".ipa", "Choose an .ipa or .aab file"},
        {"Folder.ipa", "Choose an .ipa or .aab file"},
        {"missing.aab", "Could not read the build file"},
    };
    for (const auto& [name, error] : cases) {
        const auto build = inspect(file(name));
        ASSERT_FALSE(build) << name;
        EXPECT_EQ(build.error(), error);
    }
    EXPECT_EQ(build_kind("a/App.IPA"), "ipa");
    EXPECT_EQ(build_kind("b.tar.Aab"), "aab");
    EXPECT_EQ(build_kind("ipa"), std::nullopt);
    // 0xC3 opens a two-byte UTF-8 character that never comes, so the extension is not valid text
    // and gives no kind.
    EXPECT_EQ(build_kind("App.ip\xC3"), std::nullopt);
}

TEST(ManifestTest, ReadsTheRootElementsAttributes) {
    struct Case {
        const char* what;
        std::string manifest;
        Json expected;
    };
    // In the compiled cases the text is empty, so the number is used instead. Field 7 with 0x10
    // gives "16", as the result is written in decimal. For 0x1FFFFFFFB the low 32 bits are
    // 0xFFFFFFFB, which is -5 as a signed number. An attribute that comes later replaces an
    // earlier one even when it has no text, so an empty package clears the first.
    const std::vector<Case> cases = {
        {"texts",
         manifest({attribute("versionCode", "7"), attribute("versionName", "1.0"), attribute("package", "com.example")}),
         {{"versionName", "1.0"}, {"buildNumber", "7"}, {"appId", "com.example"}}},
        {"hexadecimal compiled code", manifest({attribute("versionCode", "", 0x10, 7)}), {{"buildNumber", "16"}}},
        {"decimal compiled code, low 32 bits signed", manifest({attribute("versionCode", "", 0x1FFFFFFFBULL, 6)}),
         {{"buildNumber", "-5"}}},
        {"text wins over the compiled value", manifest({attribute("versionCode", "9", 3, 6)}), {{"buildNumber", "9"}}},
        {"a later attribute without text clears an earlier one",
         manifest({attribute("package", "com.example"), attribute("package", "")}), Json::object()},
        {"namespaced names and children do not count",
         manifest({attribute("android:versionCode", "5")}, pb_bytes(1, pb_bytes(4, attribute("package", "child")))),
         Json::object()},
        {"an undecodable compiled value leaves no text",
         manifest({pb_bytes(2, "versionCode") + pb_bytes(6, "\x0B")}), Json::object()},
    };
    for (const auto& c : cases) {
        const auto info = read_manifest_info(c.manifest);
        ASSERT_TRUE(info) << c.what << ": " << info.error();
        LocalBuild build;
        build.info = *info;
        Json identity = to_json(build);
        // A LocalBuild is filled with nothing but the identity so that to_json can be reused; the
        // keys about the file itself are then removed.
        for (const char* key : {"path", "fileName", "kind", "size", "modifiedAt"}) identity.erase(key);
        EXPECT_EQ(identity, c.expected) << c.what;
    }
    // A broken attribute message fails the whole manifest, unlike the broken compiled value above,
    // which costs just that attribute's text.
    const auto bad_attribute = read_manifest_info(pb_bytes(1, pb_bytes(4, "\x0B")));
    ASSERT_FALSE(bad_attribute);
    EXPECT_EQ(bad_attribute.error(), "Unsupported protobuf field");
}

TEST_F(InspectTest, ABundleIsReadThroughItsManifestEntry) {
    write_zip(file("app.aab"), {{"base/manifest/AndroidManifest.xml",
                                 manifest({attribute("versionCode", "", 0x10, 7), attribute("package", "com.example")})}});
    const Json build = inspected(file("app.aab"));
    EXPECT_EQ(build["kind"], "aab");
    EXPECT_EQ(build["buildNumber"], "16");
    EXPECT_EQ(build["appId"], "com.example");
    EXPECT_FALSE(build.contains("usesNonExemptEncryption"));
}

TEST_F(InspectTest, EntriesAboveEightMebibytesAreNotRead) {
    // A valid manifest naming its package, padded with an unknown field to exactly `size` bytes.
    const std::string head = manifest({attribute("package", "com.example")});
    // The 5 bytes are the padding field's own overhead: one for the tag, as field 15 is the
    // highest whose tag fits one byte, and four for the length, which holds for lengths from 2 MiB
    // to just under 256 MiB. The size check below guards this sum.
    const auto padded = [&](std::size_t size) { return head + pb_bytes(15, std::string(size - head.size() - 5, 'p')); };
    for (std::size_t size : {kMaxEntryBytes, kMaxEntryBytes + 1}) {
        const std::string bytes = padded(size);
        ASSERT_EQ(bytes.size(), size);
        write_zip(file("big.aab"), {{"base/manifest/AndroidManifest.xml", bytes}});
        auto archive = open_zip(file("big.aab"));
        ASSERT_TRUE(archive);
        const auto entry = read_entry(**archive, "base/manifest/AndroidManifest.xml");
        // The limit is inclusive: an entry of exactly kMaxEntryBytes is read and one byte more is
        // refused. That refusal is not one inspect() passes on, so the larger bundle is still
        // listed, without its app id.
        if (size == kMaxEntryBytes) {
            ASSERT_TRUE(entry) << entry.error();
            EXPECT_EQ(entry->size(), size);
        } else {
            ASSERT_FALSE(entry);
            EXPECT_EQ(entry.error(), "The build manifest is too large");
            EXPECT_FALSE(inspected(file("big.aab")).contains("appId"));
        }
    }
}

// An archive that is only a ZIP64 end record claiming `entries` entries, its locator and the
// classic end record pointing to them.
std::string zip_claiming(std::uint64_t entries) {
    // Appends the lowest byte first, as ZIP stores its numbers: 45 in two bytes becomes 2D 00.
    const auto le = [](std::string& out, std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    };
    std::string out = "PK\x06\x06";
    // The record's size, not counting its signature and this field: 2 + 2 + 8 + 8 + 8 + 8 + 8 = 44
    // bytes follow. The first zero of eight bytes stands for two disk numbers of four bytes each.
    le(out, 44, 8);
    le(out, 45, 2);
    le(out, 45, 2);
    le(out, 0, 8);
    le(out, entries, 8);
    le(out, entries, 8);
    le(out, 0, 8);
    le(out, 0, 8);
    out += "PK\x06\x07";
    le(out, 0, 4);
    // The offset of the ZIP64 record, zero because the archive starts with it. Anything put in
    // front of that record would have to be counted here.
    le(out, 0, 8);
    le(out, 1, 4);
    out += "PK\x05\x06";
    le(out, 0, 4);
    // Fields filled with ones tell a reader to take the real values from the ZIP64 record, so the
    // two end records do not contradict each other.
    le(out, 0xFFFF, 2);
    le(out, 0xFFFF, 2);
    le(out, 0xFFFFFFFF, 4);
    le(out, 0xFFFFFFFF, 4);
    le(out, 0, 2);
    return out;
}

TEST_F(InspectTest, HostileBuildsFailOnTheirOwnAndTheWalkGoesOn) {
    const auto info = [](const std::string& plist) { return Entries{{"Payload/Evil.app/Info.plist", plist}}; };
    write_zip(file("Deep.ipa"), info(nested_binary_plist(100'000)));
    write_zip(file("Deeper.ipa"), info(nested_binary_plist(1'000'000)));
    write_zip(file("DeepXml.ipa"), info(nested_xml_plist(100'000)));
    write_text(file("Crowded.ipa"), zip_claiming(kMaxArchiveEntries + 1));
    write_text(file("Fine.ipa"), zip_claiming(kMaxArchiveEntries));
    const auto good = ipa("Demo.ipa", true);
    // A nesting of 100,000 is answered as too deep, while the binary plist ten times deeper is
    // answered as too large. Crowded.ipa claims one entry more than kMaxArchiveEntries and
    // Fine.ipa exactly that many, so the pair pins the limit as inclusive.
    const std::vector<std::pair<std::string, std::string_view>> cases = {
        {"Deep.ipa", kPlistTooDeep}, {"Deeper.ipa", kPlistTooLarge}, {"DeepXml.ipa", kPlistTooDeep},
        {"Crowded.ipa", kTooManyEntries}};
    for (const auto& [name, error] : cases) {
        const auto build = inspect(file(name));
        ASSERT_FALSE(build) << name;
        EXPECT_EQ(build.error(), error) << name;
    }
    // An archive within the count is merely broken: listed without identity.
    EXPECT_EQ(inspected(file("Fine.ipa")).size(), 4u);

    std::vector<std::string> found;
    for (const auto& build : find(temp_.path(), std::nullopt, kDownloadsDepth)) found.push_back(build.file_name);
    // The files are written within moments of each other, so the newest-first order is not relied
    // on here; sorting makes the comparison depend on the names alone.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Demo.ipa", "Fine.ipa"}));
}

// libzip takes the ZIP64 count whenever a locator is there, whatever the classic record says:
// such an archive is refused before libzip reads its directory, and one whose records agree
// is read as usual.
TEST_F(InspectTest, AnArchiveWhoseEndRecordsDisagreeIsNotRead) {
    using zip_guard::testing::archive;
    using zip_guard::testing::entries;
    const std::string smuggled = archive(entries(1000).with_zip64().with_classic_entries(1));
    zip_error_t error;
    zip_error_init(&error);
    // The zero leaves the buffer with the caller, so `smuggled` must outlive the source. Once the
    // archive is open it owns the source, and zip_discard releases both without writing.
    zip_source_t* source = zip_source_buffer_create(smuggled.data(), smuggled.size(), 0, &error);
    zip_t* direct = zip_open_from_source(source, ZIP_RDONLY, &error);
    ASSERT_NE(direct, nullptr);
    // Shows the premise first: libzip alone opens this archive and counts 1,000 entries although
    // the classic record says 1. Without it, the refusal below could come from an archive that is
    // merely broken.
    EXPECT_EQ(zip_get_num_entries(direct, 0), 1000);
    zip_discard(direct);
    zip_error_fini(&error);

    write_text(file("Smuggled.ipa"), smuggled);
    const auto refused = open_zip(file("Smuggled.ipa"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "The build file is not a valid archive");
    EXPECT_FALSE(inspected(file("Smuggled.ipa")).contains("appId"));

    // The same 1,000 entries without the altered classic count, so the refusal above is due to the
    // disagreement and not to the use of ZIP64.
    write_text(file("Agreeing.ipa"), archive(entries(1000).with_zip64()));
    const auto agreeing = open_zip(file("Agreeing.ipa"));
    ASSERT_TRUE(agreeing) << agreeing.error();
    EXPECT_EQ(entry_names(**agreeing).size(), 1000u);
}

}  // namespace
}  // namespace talvoy::build_files
