// A scheme database of version 1, as that version installed it and filled with a small fixture,
// brought up to date: on both engines, through the real steps and through a step of the test's own
// (so that the runner is exercised while the real list is short), with a fault in a step's last
// statement.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <map>
#include <regex>

#include "EngineFixture.h"
#include "engine/OpenConnection.h"
#include "engine/SchemaUpgrade.h"

using namespace enginetest;

namespace {

// Every row of every table of version 1, each as text, in one order: what an upgrade keeps.
using TRows = std::map<std::string, std::vector<std::string>>;

std::vector<std::string> VersionOneTables()
{
    std::vector<std::string> tables;
    const std::regex create(R"(^CREATE TABLE (\w+) )");
    for (const std::string& s : testdb::EarlierSchema(1))
        if (std::smatch m; std::regex_search(s, m, create) && m[1] != "mhosp_schema") tables.push_back(m[1]);
    return tables;
}

std::string RowText(const TDataPacket& p, size_t row)
{
    std::string text;
    for (size_t f = 0; f < p.FieldCount(); ++f)
        text += (f ? "|" : "") + (p.Cell(row, f).IsNull() ? "NULL" : p.Cell(row, f).AsString());
    return text;
}

// The columns of version 1 only, so that columns a step adds do not count.
TRows VersionOneRows(engine::Connection& db, const std::map<std::string, std::string>& columns)
{
    TRows rows;
    for (const auto& [table, list] : columns) {
        const TDataPacket p = db.QueryNative("select " + list + " from " + table);
        for (size_t r = 0; r < p.RowCount(); ++r) rows[table].push_back(RowText(p, r));
        std::sort(rows[table].begin(), rows[table].end());
    }
    return rows;
}

std::map<std::string, std::string> ColumnsOf(engine::Connection& db, const std::vector<std::string>& tables)
{
    std::map<std::string, std::string> columns;
    for (const std::string& t : tables) {
        const TDataPacket p = db.QueryNative("select * from " + t + " where 1 = 0");
        for (const TFieldDef& f : p.Fields) columns[t] += (columns[t].empty() ? "" : ", ") + f.Name;
    }
    return columns;
}

// Every table's columns with their types, and every index (and on a server every function with
// its volatility and body, and every trigger): what a fresh install and an upgraded database
// must agree on.
std::vector<std::string> SchemaShape(engine::Connection& db)
{
    const char* sql =
        db.Kind() == engine::EngineKind::Sqlite
            ? "select lower(m.name) || '.' || lower(p.name) || ' ' || p.type || ' ' || p.\"notnull\" || ' ' || p.pk "
              "from sqlite_master m, pragma_table_info(m.name) p where m.type = 'table' and m.name <> 'h_User' "
              "union all select 'index ' || lower(name) from sqlite_master where type = 'index' order by 1"
            : "select lower(table_name) || '.' || lower(column_name) || ' ' || data_type || ' ' || "
              "coalesce(character_maximum_length::text, '') || ' ' || is_nullable || ' ' || coalesce(collation_name, '') "
              "from information_schema.columns where table_schema = 'public' and table_name <> 'h_user' "
              "union all select 'index ' || lower(indexname) from pg_indexes where schemaname = 'public' "
              "union all select 'function ' || p.oid::regprocedure::text || ' ' || p.provolatile::text || ' ' || "
              "md5(p.prosrc) from pg_proc p join pg_namespace n on n.oid = p.pronamespace where n.nspname = 'public' "
              "union all select 'trigger ' || pg_get_triggerdef(oid) from pg_trigger where not tgisinternal order by 1";
    const TDataPacket p = db.QueryNative(sql);
    std::vector<std::string> shape;
    for (size_t r = 0; r < p.RowCount(); ++r) shape.push_back(p.Cell(r, 0).AsString());
    return shape;
}

// The test's own step 2: a column, a table filled from the bills, an index; frozen as literal DDL.
std::vector<std::string> TestStepTwo(engine::EngineKind engine)
{
    const bool pg = engine == engine::EngineKind::Postgres;
    return {
        pg ? "ALTER TABLE o_CbZyZdb ADD COLUMN TestNote varchar(40) COLLATE tsql"
           : "ALTER TABLE o_CbZyZdb ADD COLUMN TestNote VARCHAR(40) COLLATE TSQL",
        pg ? "CREATE TABLE t_BillEvent (BillCode varchar(20) COLLATE tsql NOT NULL, BillNo bigint NOT NULL, "
             "Status varchar(2) COLLATE tsql)"
           : "CREATE TABLE t_BillEvent (BillCode VARCHAR(20) COLLATE TSQL NOT NULL, BillNo INTEGER NOT NULL, "
             "Status VARCHAR(2) COLLATE TSQL)",
        "INSERT INTO t_BillEvent SELECT BillCode, BillNo, CheckStatus FROM o_CbZyZdb",
        "CREATE INDEX ix_t_BillEvent_Bill ON t_BillEvent (BillCode, BillNo)",
    };
}
const engine::UpgradeStep kTestSteps[] = {{2, &TestStepTwo}};

// The step that the faulty copy stands for; its last statement fails when it runs.
std::vector<std::string> (*g_faultyStep)(engine::EngineKind) = nullptr;
std::vector<std::string> WithFaultInLastStatement(engine::EngineKind engine)
{
    std::vector<std::string> statements = g_faultyStep(engine);
    statements.back() = "INSERT INTO t_no_such_table VALUES (1)";
    return statements;
}

class SchemaUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.reset();
        // A fresh database of version 1: the backups an earlier one made go with it.
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(dir.File(""))))
            if (entry.path().extension() == ".bak") std::filesystem::remove(entry.path());
        db = std::make_unique<testdb::TTestDatabase>(dir.File(""), testdb::EarlierSchema(1));
        for (const std::string& s : testdb::TestDataStatements("fixture-v1.sql")) Conn().ExecNative(s);
        columns = ColumnsOf(Conn(), VersionOneTables());
        before = VersionOneRows(Conn(), columns);
    }
    engine::Connection& Conn() { return db->Conn(); }

    TempDir dir;
    std::unique_ptr<testdb::TTestDatabase> db;
    std::map<std::string, std::string> columns;
    TRows before;
};

TEST_F(SchemaUpgrade, FromVersionOneToCurrentKeepsEveryRowAndMatchesAFreshInstall)
{
    ASSERT_EQ(Conn().SchemaVersion(), 1);
    ASSERT_EQ(before.at("o_CbZyBxDj").size(), 8u) << "the fixture is in";
    const engine::UpgradeOutcome done = engine::UpgradeSchema(Conn());
    EXPECT_EQ(done.From, 1);
    EXPECT_EQ(done.To, engine::kSchemaVersion);
    EXPECT_EQ(Conn().SchemaVersion(), engine::kSchemaVersion);
    EXPECT_EQ(VersionOneRows(Conn(), columns), before);
    TempDir freshDir;
    testdb::TTestDatabase fresh(freshDir.File(""));
    EXPECT_EQ(SchemaShape(Conn()), SchemaShape(fresh.Conn())) << "the steps make what the table definition makes";
    // The current program opens it as its own.
    EXPECT_NO_THROW(db->OpenAnother());
}

TEST_F(SchemaUpgrade, AStepRunsWithItsVersionAndAnSqliteFileIsBackedUpFirst)
{
    const engine::UpgradeOutcome done = engine::UpgradeSchema(Conn(), kTestSteps, 2);
    EXPECT_EQ(done.To, 2);
    EXPECT_EQ(Conn().SchemaVersion(), 2);
    EXPECT_EQ(VersionOneRows(Conn(), columns), before);
    EXPECT_EQ(Scalar(Conn(), "select count(*) from t_BillEvent").AsInteger(),
              Scalar(Conn(), "select count(*) from o_CbZyZdb").AsInteger());
    EXPECT_TRUE(Scalar(Conn(), "select max(TestNote) from o_CbZyZdb").IsNull());
    if (Conn().Kind() == engine::EngineKind::Postgres) {
        EXPECT_EQ(done.Backup, "") << "a server's backup is pg_dump's";
        return;
    }
    ASSERT_EQ(done.Backup, db->Target() + ".v1.bak");
    EXPECT_EQ(engine::CheckBackup(done.Backup).SchemaVersion, 1);
    auto backup = engine::OpenConnection(done.Backup, engine::CreateSchema::No, engine::OlderSchema::Open);
    EXPECT_EQ(backup->SchemaVersion(), 1);
    EXPECT_EQ(VersionOneRows(*backup, columns), before);
    EXPECT_FALSE(backup->HasTable("t_BillEvent"));
    // Nothing left to do the second time.
    EXPECT_EQ(engine::UpgradeSchema(Conn(), kTestSteps, 2).To, 2);
}

// Each step of the test's and of the real list, its last statement failing: everything the step
// did is undone and the database stays at the version before it.
TEST_F(SchemaUpgrade, AStepFailingInItsLastStatementLeavesTheVersionBeforeIt)
{
    std::vector<engine::UpgradeStep> cases(std::begin(kTestSteps), std::end(kTestSteps));
    for (const engine::UpgradeStep& s : engine::SchemaUpgrades()) cases.push_back(s);
    for (const engine::UpgradeStep& step : cases) {
        if (step.Statements(Conn().Kind()).empty()) continue;  // nothing to do on this engine, nothing to fail
        SCOPED_TRACE("step " + std::to_string(step.ToVersion));
        SetUp();
        const bool own = step.Statements == &TestStepTwo;
        engine::UpgradeSchema(Conn(), own ? std::span<const engine::UpgradeStep>(kTestSteps) : engine::SchemaUpgrades(),
                              step.ToVersion - 1);
        const std::vector<std::string> shape = SchemaShape(Conn());
        const TRows rows = VersionOneRows(Conn(), columns);
        g_faultyStep = step.Statements;
        const engine::UpgradeStep faulty[] = {{step.ToVersion, &WithFaultInLastStatement}};
        try {
            engine::UpgradeSchema(Conn(), faulty, step.ToVersion);
            ADD_FAILURE() << "the fault went unnoticed";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(e.Message().find("stays at version " + std::to_string(step.ToVersion - 1)), std::string::npos)
                << e.Message();
            EXPECT_NE(e.Message().find("t_no_such_table"), std::string::npos) << "the statement: " << e.Message();
        }
        EXPECT_EQ(Conn().SchemaVersion(), step.ToVersion - 1);
        EXPECT_EQ(SchemaShape(Conn()), shape);
        EXPECT_EQ(VersionOneRows(Conn(), columns), rows);
    }
}

// The backup of an earlier upgrade from the same version is kept: the upgrade refuses, naming it,
// and changes nothing. Copies that killed writers left beside it are removed; one that a live
// writer (another process) holds stays.
TEST_F(SchemaUpgrade, AnEarlierBackupIsNeverOverwrittenAndCopiesOfKilledWritersGo)
{
    if (Conn().Kind() != engine::EngineKind::Sqlite) GTEST_SKIP() << "a server's backup is pg_dump's";
    const std::string backup = db->Target() + ".v1.bak";
    std::ofstream(backup) << "the copy of an earlier attempt";
    try {
        engine::UpgradeSchema(Conn(), kTestSteps, 2);
        ADD_FAILURE() << "the earlier backup was overwritten";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("\"" + backup + "\" of an earlier upgrade exists"), std::string::npos)
            << e.Message();
    }
    EXPECT_EQ(Conn().SchemaVersion(), 1);
    std::stringstream kept;
    kept << std::ifstream(backup).rdbuf();
    EXPECT_EQ(kept.str(), "the copy of an earlier attempt");
    std::filesystem::remove(backup);

    const std::string killed = backup + ".partial-Kd83hQ", live = backup + ".partial-Lv2x9P";
    const std::string older = backup + ".Xb71Qa";  // as an earlier program named its copy
    for (const std::string& f : {killed, live, older}) std::ofstream(f) << "half a copy";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    if (writer == 0) {  // holds its copy's lock until it is killed
        const int fd = open(live.c_str(), O_RDONLY);
        flock(fd, LOCK_EX);
        (void)!write(ready[1], "1", 1);
        pause();
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(engine::UpgradeSchema(Conn(), kTestSteps, 2).Backup, backup);
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_FALSE(std::filesystem::exists(older));
    EXPECT_TRUE(std::filesystem::exists(live));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(engine::CheckBackup(backup).SchemaVersion, 1);
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(dir.File(""))))
        if (entry.path().filename().string().starts_with("scheme.db.v1"))
            beside.push_back(entry.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"scheme.db.v1.bak", "scheme.db.v1.bak.partial-Lv2x9P"}));
}

TEST_F(SchemaUpgrade, WithoutAStepOnNothingChanges)
{
    try {
        engine::UpgradeSchema(Conn(), {}, 2);
        FAIL() << "upgraded without a step";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("from schema version 1 to 2"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(Conn().SchemaVersion(), 1);
    EXPECT_FALSE(std::filesystem::exists(db->Target() + ".v1.bak")) << "no backup made for nothing";
}

TEST_F(SchemaUpgrade, AServerDatabaseIsBackedUpWithPgDumpWhoseCommandIsShown)
{
    if (Conn().Kind() != engine::EngineKind::Postgres) GTEST_SKIP() << "a file is copied by the engine itself";
    try {
        engine::BackupSqlite(Conn(), dir.File("scheme.dump"));
        FAIL() << "a server database was copied";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find(engine::PgDumpCommand(db->Target(), dir.File("scheme.dump"))), std::string::npos)
            << e.Message();
    }
    EXPECT_EQ(engine::PgDumpCommand("postgresql://clerk@dbhost/it's", "/tmp/a b.dump"),
              "pg_dump --format=custom --file='/tmp/a b.dump' 'postgresql://clerk@dbhost/it'\\''s'");
}

}  // namespace
