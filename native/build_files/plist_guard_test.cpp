/*
 * Checks the guard from both sides: lists it must let through, which libplist must then read as
 * well, and lists it must refuse with one exact message. assemble and doubling write small binary
 * lists byte by byte. outcome folds a check into one string so that a table of named cases can be
 * compared in a loop, and libplist_reads runs the real parser. The last test ties down the
 * behaviour of libplist that lets the guard do without a byte limit for XML.
 */
#include <gtest/gtest.h>

#include "build_files/plist_guard.h"
#include "build_files/test_support.h"

namespace talvoy::build_files {
namespace {

using namespace testing;

// A binary list of small objects: one-byte references, two-byte offsets.
std::string assemble(const std::vector<std::string>& objects, std::uint8_t root = 0) {
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    // The table follows the objects, which start after the eight bytes of magic. For two objects
    // of two bytes the offsets are 8 and 10, the table starts at 12 and the list takes 12 + 4 + 32
    // = 48 bytes.
    const std::size_t table = out.size();
    for (const auto offset : offsets) {
        out.push_back(static_cast<char>(offset >> 8));
        out.push_back(static_cast<char>(offset & 0xFF));
    }
    std::string trailer(32, '\0');
    trailer[6] = 2;
    trailer[7] = 1;
    // The count, the root and the table offset are eight-byte big-endian numbers, so their last
    // byte is the lowest. Filling one byte for the count and two for the table limits this helper
    // to 255 objects and a table that starts below 65,536.
    trailer[15] = static_cast<char>(objects.size());
    trailer[23] = static_cast<char>(root);
    trailer[30] = static_cast<char>(table >> 8);
    trailer[31] = static_cast<char>(table & 0xFF);
    return out + trailer;
}

// Objects 0..levels-1 are arrays holding the next object twice; the last is an integer.
std::string doubling(int levels) {
    // A level adds one object but doubles the copies: doubling(4) is five objects and expands to
    // 16 integers, 31 values with the arrays. With 40 levels the guard stops on its way back up
    // from the integer, at 2^18 - 1 = 262,143 values, the first such total above 200,000.
    std::vector<std::string> objects;
    for (int i = 0; i < levels; ++i) objects.push_back({'\xA2', static_cast<char>(i + 1), static_cast<char>(i + 1)});
    objects.push_back(std::string("\x10\x01", 2));
    return assemble(objects);
}

std::string outcome(std::string_view bytes) {
    const auto checked = check_plist(bytes);
    return checked ? "ok" : checked.error();
}

bool libplist_reads(const std::string& bytes) {
    // A parse that builds nothing leaves this null, so the result is judged by the tree and not by
    // the return code.
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    const bool read = root != nullptr;
    plist_free(root);
    return read;
}

TEST(PlistGuardTest, OrdinaryListsPassAndParse) {
    // The byte limit is 4,194,304: 1,500 copies of 1,000 bytes cost 1,500,000, and two copies of
    // 600,000 UTF-16 units count as 2 * 600,000 * 3 = 3,600,000. Data of exactly the limit passes
    // because the guard refuses only what is greater.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"binary Info.plist", info_plist({{"CFBundleIdentifier", plist_new_string("com.example.demo")},
                                          {"Nested", plist_new_array()}}, true)},
        {"XML Info.plist", info_plist({{"CFBundleIdentifier", plist_new_string("com.example.demo")},
                                       {"Nested", plist_new_array()}}, false)},
        {"binary, 200 levels", nested_binary_plist(200)},
        {"XML, 200 levels", nested_xml_plist(200)},
        {"binary, shared 16 times over", doubling(4)},
        {"binary, 1.5 MB of strings once expanded", shared_binary_plist(1'500, 1'000)},
        {"binary, data of the whole budget", shared_binary_plist(1, kMaxPlistBytes, 0x4)},
        {"binary, UTF-16 within the budget once converted", shared_binary_plist(2, 600'000, 0x6)},
        {"XML with a comment, CDATA and a doctype", "<?xml version=\"1.0\"?>\n"
                                                    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">"
                                                    "<plist version=\"1.0\"><!-- a note --><dict>"
                                                    "<key>a</key><string><![CDATA[a<b]]></string></dict></plist>"},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_EQ(outcome(bytes), "ok") << name;
        EXPECT_TRUE(libplist_reads(bytes)) << name;
    }
}

TEST(PlistGuardTest, HostileListsAreRefusedWithoutRecursion) {
    // The guard counts the plist and array elements too, so it already refuses at the 199,999th
    // <true/>, the 200,001st element.
    std::string many_siblings = "<plist><array>";
    for (int i = 0; i < 200'001; ++i) many_siblings += "<true/>";
    many_siblings += "</array></plist>";
    // The list keeps its size while the string's claimed count outgrows the room before the
    // trailer, so the refusal comes from comparing the two.
    std::string claiming_more = shared_binary_plist(1, 100);
    claiming_more[8 + 10 + 1 + 2 + 6] = '\x27';  // the string's count: 10,000 bytes, after 19 bytes of the array
    // The message tells which check fired. A million binary levels are too large because the
    // trailer's object count is tested before the walk, while 100,000 pass that test and fail on
    // depth. 199,000 copies stay under the value limit, so the bytes must stop them: 525 * 8,000 =
    // 4,200,000 is already over.
    const std::vector<std::tuple<std::string, std::string, std::string_view>> cases = {
        {"binary, 100,000 levels", nested_binary_plist(100'000), kPlistTooDeep},
        {"binary, 256 arrays around a value", nested_binary_plist(kMaxPlistDepth), kPlistTooDeep},
        {"binary, 1,000,000 levels", nested_binary_plist(1'000'000), kPlistTooLarge},
        {"XML, 100,000 levels", nested_xml_plist(100'000), kPlistTooDeep},
        {"XML, 1,000,000 levels", nested_xml_plist(1'000'000), kPlistTooDeep},
        {"binary, 2^40 copies of shared references", doubling(40), kPlistTooLarge},
        {"XML, 200,001 values", many_siblings, kPlistTooLarge},
        {"binary, 150,000 copies of a 1,000-byte string", shared_binary_plist(150'000, 1'000), kPlistTooLarge},
        {"binary, 199,000 copies of an 8,000-byte string", shared_binary_plist(199'000, 8'000), kPlistTooLarge},
        {"binary, data one byte over the budget", shared_binary_plist(1, kMaxPlistBytes + 1, 0x4), kPlistTooLarge},
        {"binary, five copies of a megabyte of data", shared_binary_plist(5, 1'048'576, 0x4), kPlistTooLarge},
        {"binary, UTF-16 beyond the budget once converted", shared_binary_plist(2, 700'000, 0x6), kPlistTooLarge},
        {"binary string longer than the list", claiming_more, kPlistUnreadable},
        {"binary loop", assemble({{'\xA1', '\x01'}, {'\xA1', '\x00'}}), kPlistUnreadable},
        {"binary reference out of range", assemble({{'\xA1', '\x05'}}), kPlistUnreadable},
        {"binary count beyond the data", assemble({{'\xAF', '\x13', '\x7F', '\x7F', '\x7F', '\x7F', '\x7F',
                                                    '\x7F', '\x7F', '\x7F'}}), kPlistUnreadable},
        {"binary without a trailer", "bplist00\xA1", kPlistUnreadable},
        {"XML closing what is not open", "<plist><array></dict></array></plist>", kPlistUnreadable},
        {"XML tag never closed", "<plist><array", kPlistUnreadable},
        // What hides behind a '>' that XML would skip is looked at as markup.
        {"XML tags in a comment", "<plist><!-- > </dict> --><dict/></plist>", kPlistUnreadable},
        {"XML levels in a declaration", "<!DOCTYPE x [ <!ENTITY e \"x\"> " + nested_xml_plist(300) + " ]><plist/>",
         kPlistTooDeep},
    };
    for (const auto& [name, bytes, error] : cases) EXPECT_EQ(outcome(bytes), error) << name;
}

// The XML form cannot make one text cost more than its size: libplist refuses entities a
// document declares itself, and expands only those shorter than their reference.
TEST(PlistGuardTest, XmlListsCannotShare) {
    // To the guard the DOCTYPE ends at the first '>', the leftover "]>" holds no '<', and the
    // elements after it balance.
    const std::string own_entity = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"" + std::string(1'000, 'a') +
                                   "\">]><plist version=\"1.0\"><array><string>&e;&e;</string></array></plist>";
    EXPECT_EQ(outcome(own_entity), "ok");
    // The guard has just passed this list, so the refusal has to come from libplist. If it
    // expanded such entities, XML would need a byte limit as well.
    EXPECT_FALSE(libplist_reads(own_entity));

    const std::string predefined = "<plist version=\"1.0\"><array><string>&amp;&lt;&#x10FFFF;</string></array></plist>";
    plist_t root = nullptr;
    plist_from_memory(predefined.data(), static_cast<std::uint32_t>(predefined.size()), &root);
    ASSERT_NE(root, nullptr);
    std::uint64_t length = 0;
    // The returned pointer belongs to the node, so freeing the root is enough.
    plist_get_string_ptr(plist_array_get_item(root, 0), &length);
    EXPECT_EQ(length, 6u);  // "&", "<" and four bytes of UTF-8, from 20 bytes of text
    plist_free(root);
}

}  // namespace
}  // namespace talvoy::build_files
