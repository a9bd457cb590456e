#include "vault/credential_list.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/encoding.h"

namespace talvoy::vault {
namespace {

namespace fs = std::filesystem;
using models::CredentialSummary;

class CredentialListTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("talvoy-credentials-" + base::uuid_v4());
        fs::create_directories(folder);
        file = folder / "credentials.json";
    }
    void TearDown() override { fs::remove_all(folder); }

    void write(const std::string& text) const { std::ofstream(file, std::ios::binary) << text; }
    std::string read() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path folder;
    fs::path file;
};

CredentialSummary asc(std::string id, std::string label = "Team key") {
    return {std::move(id), "app_store_connect", std::move(label), true};
}

TEST_F(CredentialListTest, ALostOrDamagedFileGivesAnEmptyListAndStaysUntouched) {
    const std::vector<std::string> texts = {
        "{}",
        "",
        "[{\"id\":\"asc:1\",\"kind\":\"app_store_connect\",\"label\":\"x\"}]",
        "[{\"id\":\"asc:1\",\"kind\":\"app_store_connect\",\"label\":\"x\",\"configured\":\"yes\"}]",
        "[{\"id\":\"asc:1\",\"kind\":\"app_store_connect\",\"label\":\"x\",\"configured\":true}",
        "[null]",
    };
    EXPECT_TRUE(CredentialList::load(file).list()->empty());  // no file at all
    for (const auto& text : texts) {
        write(text);
        EXPECT_TRUE(CredentialList::load(file).list()->empty()) << text;
        EXPECT_EQ(read(), text);
    }
    EXPECT_TRUE(CredentialList::load(folder).list()->empty());  // not a readable file
}

TEST_F(CredentialListTest, ReadsEveryCompleteSummaryInOrderIgnoringExtraKeys) {
    write(R"([{"label":"A","id":"asc:1","kind":"app_store_connect","configured":true,"extra":[1]},)"
          R"({"id":"google_play:2","kind":"google_play","label":"B","configured":false}])");
    auto entries = CredentialList::load(file).list();
    ASSERT_TRUE(entries);
    EXPECT_EQ(*entries, (std::vector<CredentialSummary>{asc("asc:1", "A"),
                                                        {"google_play:2", "google_play", "B", false}}));
}

TEST_F(CredentialListTest, WritesOneCompactLineWithTheKeysInOrder) {
    CredentialList list(file);
    ASSERT_TRUE(list.save_metadata());
    EXPECT_EQ(read(), "[]");

    ASSERT_TRUE(list.add(asc("asc:0b5ad3c4-8f0e-4c9b-a2d1-3e4f5a6b7c8d", "Team \"main\" key")));
    ASSERT_TRUE(list.save_metadata());
    EXPECT_EQ(read(),
              "[{\"id\":\"asc:0b5ad3c4-8f0e-4c9b-a2d1-3e4f5a6b7c8d\",\"kind\":\"app_store_connect\","
              "\"label\":\"Team \\\"main\\\" key\",\"configured\":true}]");
    EXPECT_EQ(*CredentialList::load(file).list(), *list.list());    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(CredentialListTest, AddsInOrderAndRemovesEveryEntryWithTheId) {
    CredentialList list(file);
    ASSERT_TRUE(list.add(asc("asc:1", "first")));
    ASSERT_TRUE(list.add(asc("asc:2", "second")));
    ASSERT_TRUE(list.add(asc("asc:1", "again")));
    EXPECT_EQ(*list.list(), (std::vector<CredentialSummary>{asc("asc:1", "first"), asc("asc:2", "second"),
                                                            asc("asc:1", "again")}));

    ASSERT_TRUE(list.remove("asc:1"));
    ASSERT_TRUE(list.remove("asc:unknown"));
    EXPECT_EQ(*list.list(), std::vector<CredentialSummary>{asc("asc:2", "second")});
}

TEST_F(CredentialListTest, TheFileIsReplacedWholeNeverRewrittenInPlace) {
    write("[]");
    // A second name for the old file keeps its content only when the file is replaced by a
    // rename; a truncate-and-rewrite would change it too.
    fs::create_hard_link(file, folder / "before.json");
    CredentialList list = CredentialList::load(file);
    ASSERT_TRUE(list.add(asc("asc:1")));
    ASSERT_TRUE(list.save_metadata());

    std::ifstream before(folder / "before.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(before), {}), "[]");
    EXPECT_NE(read(), "[]");
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
    }
}

TEST_F(CredentialListTest, AWriteThatFailsKeepsTheListInMemory) {
    CredentialList list(folder / "missing-folder" / "credentials.json");
    ASSERT_TRUE(list.add(asc("asc:1")));
    EXPECT_EQ(list.save_metadata().error(), "Could not persist credential metadata");
    EXPECT_EQ(*list.list(), std::vector<CredentialSummary>{asc("asc:1")});
}

TEST_F(CredentialListTest, AnAbandonedChangeBreaksTheListForEveryLaterOperation) {
    write("[]");
    CredentialList list(file);
    ASSERT_TRUE(list.add(asc("asc:1")));
    auto broken = list.update([](auto& entries) {
        entries.clear();
        throw std::runtime_error("fault in the middle of a change");
    });
    EXPECT_EQ(broken.error(), "Credential state is unavailable");

    EXPECT_EQ(list.list().error(), "Credential state is unavailable");
    EXPECT_EQ(list.add(asc("asc:2")).error(), "Credential state is unavailable");
    EXPECT_EQ(list.remove("asc:1").error(), "Credential state is unavailable");
    EXPECT_EQ(list.save_metadata().error(), "Credential state is unavailable");
    EXPECT_EQ(read(), "[]");
}

TEST_F(CredentialListTest, ConcurrentAddsAndWritesLoseNothing) {
    CredentialList list(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                ASSERT_TRUE(list.add(asc("asc:" + std::to_string(t) + "-" + std::to_string(i))));
                ASSERT_TRUE(list.save_metadata());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    auto reloaded = CredentialList::load(file).list();
    ASSERT_EQ(reloaded->size(), 160u);
    EXPECT_EQ(*reloaded, *list.list());
}

}  // namespace
}  // namespace talvoy::vault
