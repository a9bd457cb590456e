/*
 * Checks what initialize does to a new file, to a file that is already current, to files with
 * older tables and to a path that cannot be opened. SchemaTest starts from an initialized database
 * and adds two helpers that turn the schema and the rows into comparable text. LegacyFileTest
 * switches that first initialize off, so a test can build the old tables with plain SQL and then
 * run the migration itself.
 */
#include <map>

#include "jobs/bindings.h"
#include "jobs/native_jobs.h"
#include "jobs/test_support.h"

namespace talvoy::jobs {
namespace {

using testing::StoreTest;

class SchemaTest : public StoreTest {
protected:
    // One line per column: "name TYPE [nn] [=default] [pk]".
    std::vector<std::string> columns(const std::string& table) {
        std::vector<std::string> out;
        // "notnull" is quoted because NOTNULL is also an SQLite keyword.
        for (const auto& row : rows("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('" +
                                    table + "')")) {
            std::string line = row[0] + " " + row[1];
            if (row[2] == "1") line += " nn";
            // A column without a default comes back as the text "NULL" and gets no mark; the
            // quotes of a text default are kept, as in ='queued'.
            if (row[3] != "NULL") line += " =" + row[3];
            // pk is the column's place in the primary key, counted from 1, and 0 outside it. The
            // checksum of asc_published_screenshots becomes "checksum TEXT nn pk2".
            if (row[4] != "0") line += " pk" + row[4];
            out.push_back(line);
        }
        return out;
    }

    // The whole file: schema and every row of every table.
    std::vector<std::vector<std::string>> snapshot() {
        auto all = rows("SELECT type, name, sql FROM sqlite_master ORDER BY name");
        for (const auto& table : rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
            // Sorting by the first two columns keeps the order steady between snapshots; the query
            // needs at least two columns in each table.
            for (auto row : rows("SELECT * FROM " + table[0] + " ORDER BY 1, 2")) {
                // The table name goes in front so that equal rows of two tables stay distinct.
                row.insert(row.begin(), table[0]);
                all.push_back(row);
            }
        }
        return all;
    }
};

TEST_F(SchemaTest, NewFileHasEveryTableInOrderWithItsColumns) {
    std::vector<std::string> tables;
    // In a new file the rowid of sqlite_master follows the order of creation, so this also pins
    // the order of kTables.
    for (const auto& row : rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid")) {
        tables.push_back(row[0]);
    }
    EXPECT_EQ(tables, (std::vector<std::string>{"native_jobs", "asc_publish_plans", "play_publish_plans",
                                                "build_uploads", "play_project_bindings", "asc_published_screenshots",
                                                "asc_project_bindings", "google_ads_project_bindings",
                                                "google_ads_operations", "ad_project_bindings",
                                                "ad_provider_operations"}));
    // SQLite makes its own indexes for the TEXT and two-column primary keys; they are left out,
    // and nothing else may exist.
    EXPECT_EQ(value("SELECT count(*) FROM sqlite_master WHERE type IN ('index', 'trigger', 'view') "
                    "AND name NOT LIKE 'sqlite_autoindex_%'"),
              "0");

    // A lone TEXT PRIMARY KEY shows no "nn", because SQLite does not imply NOT NULL for it. The
    // two-column keys further down show it because their columns declare it.
    const std::vector<std::string> binding{"project_id TEXT pk1", "credential_id TEXT nn", "updated_at INTEGER nn"};
    const std::vector<std::string> plan{"id TEXT pk1", "payload TEXT nn", "expires_at INTEGER nn",
                                        "created_at INTEGER nn"};
    const std::map<std::string, std::vector<std::string>> expected{
        {"native_jobs",
         {"id TEXT pk1", "type TEXT nn", "status TEXT nn ='queued'", "phase TEXT nn", "progress REAL nn",
          "retry_count INTEGER nn", "cancellable INTEGER nn", "payload TEXT nn", "error TEXT",
          "recovery_available INTEGER nn =0", "created_at INTEGER nn", "updated_at INTEGER nn"}},
        {"asc_publish_plans", plan},
        {"play_publish_plans", plan},
        {"build_uploads", {"id TEXT pk1", "payload TEXT nn", "created_at INTEGER nn"}},
        {"play_project_bindings", binding},
        {"asc_project_bindings", binding},
        {"google_ads_project_bindings", binding},
        {"asc_published_screenshots",
         {"project_id TEXT nn pk1", "checksum TEXT nn pk2", "source_hash TEXT nn", "updated_at INTEGER nn"}},
        {"google_ads_operations",
         {"id TEXT pk1", "project_id TEXT nn", "kind TEXT nn", "fingerprint TEXT nn", "payload TEXT nn",
          "updated_at INTEGER nn"}},
        {"ad_project_bindings",
         {"project_id TEXT nn pk1", "provider TEXT nn pk2", "credential_id TEXT nn", "updated_at INTEGER nn"}},
        {"ad_provider_operations",
         {"id TEXT pk1", "provider TEXT nn", "project_id TEXT nn", "kind TEXT nn", "fingerprint TEXT nn",
          "payload TEXT nn", "updated_at INTEGER nn"}},
    };
    for (const auto& [table, want] : expected) EXPECT_EQ(columns(table), want) << table;
    for (const auto& table : tables) EXPECT_EQ(value("SELECT count(*) FROM " + table), "0") << table;
}

TEST_F(SchemaTest, SecondInitializeChangesNothing) {
    // Rows in the old tables give the copy step something to do. The first initialize below copies
    // them, and the second must then leave the file exactly as it was.
    sql("INSERT INTO google_ads_project_bindings VALUES ('p', 'google_ads:1', 5)");
    sql("INSERT INTO google_ads_operations (id, project_id, kind, fingerprint, payload, updated_at) "
        "VALUES ('op', 'p', 'create', 'f', '{}', 5)");
    ASSERT_TRUE(initialize(db_).ok());
    ASSERT_TRUE(bind_project(db_, "p", "asc:1").ok());
    const auto before = snapshot();
    ASSERT_TRUE(initialize(db_).ok());
    EXPECT_EQ(snapshot(), before);
    // The snapshots could also match if nothing had ever been copied, so the counts confirm that
    // each old row arrived once.
    EXPECT_EQ(value("SELECT count(*) FROM ad_project_bindings"), "1");
    EXPECT_EQ(value("SELECT count(*) FROM ad_provider_operations"), "1");
}

class LegacyFileTest : public SchemaTest {
protected:
    // The constructor runs before GoogleTest calls SetUp, so the flag is set before the fixture
    // would initialize the file.
    LegacyFileTest() { initialize_on_setup_ = false; }
};

TEST_F(LegacyFileTest, OlderTablesGainColumnsAndLegacyRowsAreCopied) {
    // This table lacks status, error and recovery_available, the three columns that the migration
    // adds to native_jobs.
    sql("CREATE TABLE native_jobs (id TEXT PRIMARY KEY, type TEXT NOT NULL, phase TEXT NOT NULL, "
        "progress REAL NOT NULL, retry_count INTEGER NOT NULL, cancellable INTEGER NOT NULL, payload TEXT NOT NULL, "
        "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL)");
    sql("INSERT INTO native_jobs VALUES ('old-job', 'asc_publish', 'uploading', 0.5, 1, 1, '{\"planId\":\"p\"}', 10, 20)");
    // Without project_id, so the copy into ad_provider_operations works only if the column is
    // added first.
    sql("CREATE TABLE google_ads_operations (id TEXT PRIMARY KEY, kind TEXT NOT NULL, fingerprint TEXT NOT NULL, "
        "payload TEXT NOT NULL, updated_at INTEGER NOT NULL)");
    sql("INSERT INTO google_ads_operations VALUES ('op-1', 'create', 'fp', '{\"step\":2}', 30)");
    sql("CREATE TABLE google_ads_project_bindings (project_id TEXT PRIMARY KEY, credential_id TEXT NOT NULL, "
        "updated_at INTEGER NOT NULL)");
    sql("INSERT INTO google_ads_project_bindings VALUES ('shared', 'google_ads:legacy', 1), "
        "('only-legacy', 'google_ads:old', 2)");
    sql("CREATE TABLE ad_project_bindings (project_id TEXT NOT NULL, provider TEXT NOT NULL, "
        "credential_id TEXT NOT NULL, updated_at INTEGER NOT NULL, PRIMARY KEY (project_id, provider))");
    // "shared" is bound in both the old and the new table with different credentials, to show
    // which one wins; "only-legacy" exists in the old table alone.
    sql("INSERT INTO ad_project_bindings VALUES ('shared', 'google_ads', 'google_ads:current', 99)");

    auto ready = initialize(db_);
    ASSERT_TRUE(ready.ok()) << ready.error();

    auto job = get(db_, "old-job");
    ASSERT_TRUE(job.ok()) << job.error();
    // The old row takes the defaults of the added columns, while the phase and retry count it
    // already had stay as they were.
    EXPECT_EQ(job->status, "queued");
    EXPECT_FALSE(job->error.has_value());
    EXPECT_FALSE(job->recovery_available);
    EXPECT_EQ(job->phase, "uploading");
    EXPECT_EQ(job->retry_count, 1u);

    // The empty project_id is the default of the added column, carried over by the copy.
    EXPECT_EQ(rows("SELECT id, provider, project_id, kind, fingerprint, payload, updated_at FROM ad_provider_operations"),
              (std::vector<std::vector<std::string>>{{"op-1", "google_ads", "", "create", "fp", "{\"step\":2}", "30"}}));
    // "shared" keeps its current credential and time 99, since the copy skips keys already
    // present; "only-legacy" arrives with its old time 2.
    EXPECT_EQ(rows("SELECT project_id, provider, credential_id, updated_at FROM ad_project_bindings ORDER BY project_id"),
              (std::vector<std::vector<std::string>>{{"only-legacy", "google_ads", "google_ads:old", "2"},
                                                     {"shared", "google_ads", "google_ads:current", "99"}}));
    auto copied = ad_project_credential(db_, "google_ads", "only-legacy");
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(copied->value_or(""), "google_ads:old");
}

TEST_F(LegacyFileTest, ColumnThatCannotBeAddedFailsTheMigration) {
    // A view in place of the jobs table: the table is "there" but cannot gain a column.
    sql("CREATE VIEW native_jobs AS SELECT 1 AS id");
    auto ready = initialize(db_);
    ASSERT_FALSE(ready.ok());
    EXPECT_EQ(ready.error(), "Could not migrate job database");
}

TEST_F(LegacyFileTest, UnopenablePathGivesFixedTexts) {
    // SQLite can create a missing file but not a missing folder, so no connection to this path can
    // open.
    db_ = folder_ / "missing-folder" / "native-jobs.sqlite3";
    auto ready = initialize(db_);
    ASSERT_FALSE(ready.ok());
    EXPECT_EQ(ready.error(), "Could not open native job database");

    // initialize has its own text for a failed open, and the store operations share this other
    // one.
    const std::string open_failure = "Could not open job database";
    EXPECT_EQ(get(db_, "x").error(), open_failure);
    EXPECT_EQ(list(db_).error(), open_failure);
    EXPECT_EQ(resumable_ids(db_).error(), open_failure);
    EXPECT_EQ(cancel(db_, "x").error(), open_failure);
    EXPECT_EQ(plan_id_for_job(db_, "x").error(), open_failure);
    EXPECT_EQ(project_credential(db_, "p").error(), open_failure);
    EXPECT_EQ(unbind_ad_project(db_, "apple_ads", "p").error(), open_failure);
    // This returns a plain bool and has no way to report the failure, so a job counts as not
    // cancelled when the file cannot be opened.
    EXPECT_FALSE(is_cancelled(db_, "x"));
    // None of the calls above may create the folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(db_.parent_path()));
}

}  // namespace
}  // namespace talvoy::jobs
