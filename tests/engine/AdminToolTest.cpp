// mhosp-sql as the administrator runs it: input that would make it do something else than
// asked is refused with exit status and message.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/CompensationRules.h"
#include "engine/OpenConnection.h"
#include "engine/Schema.h"
#include "engine/SchemaUpgrade.h"

using namespace enginetest;

namespace {

// Runs the mhosp-sql binary through the shell as a separate process and judges it by its exit
// status, its messages and what it leaves in the database. The AdminTool fixture gives a test its
// own directory, Run() sends one command line to the tool with Db() as the usual file, and TRun
// brings back the status with the text of standard error. Most tests prepare the file with --init
// first, then issue commands whose effects build on one another, so their order matters. In these
// tests status 1 goes with a well-formed request that is refused, and status 2 with a command line
// that is itself malformed. The desk test at the end has its own directory and runner, and reads
// the results back over an engine connection.
struct TRun {
    int Status;
    std::string Err;
};

class AdminTool : public ::testing::Test {
protected:
    // Runs the shell command `args` after the tool's path, standard error caught.
    TRun Run(const std::string& args)
    {
        // The same file serves each run: the shell's `2>` empties it before the tool starts, so
        // Err holds the messages of that run alone. `args` reaches the shell unquoted, which lets
        // a test add its own quotes or a redirection such as `< input.sql`.
        const std::string err = dir.File("stderr");
        const int raw = std::system((std::string(MHOSP_SQL) + " " + args + " 2>" + err + " >/dev/null").c_str());
        std::ifstream in(err);
        std::stringstream text;
        text << in.rdbuf();
        // -1 stands for a command that did not exit normally; it equals no status the tests
        // expect, so a crash cannot pass as a refusal.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
    }
    // Names the path without creating anything, so a test can check that a refused command left no
    // file there.
    std::string Db() { return dir.File("scheme.db"); }
    TempDir dir;
};

TEST_F(AdminTool, InitSaysTheSchemaIsReady)
{
    // Built from kSchemaVersion so that the expected text follows the schema when a step is added.
    const std::string said =
        Db() + " holds the scheme's tables (version " + std::to_string(engine::kSchemaVersion) + ")";
    for (int run = 0; run < 2; ++run) {  // a new file, then the same file again
        const TRun init = Run(Db() + " --init");
        EXPECT_EQ(init.Status, 0);
        EXPECT_NE(init.Err.find(said), std::string::npos) << init.Err;
    }
}

TEST_F(AdminTool, AStatementWithANulIsRefusedAndNothingAfterItRuns)
{
    ASSERT_EQ(Run(Db() + " --init").Status, 0);
    // The length is passed because a string made from the bare literal would end at the NUL, after
    // "select 1", and the drop would never reach the file. The temporary stream closes at the end
    // of the statement, so the text is on disk before the tool reads it.
    std::ofstream(dir.File("input.sql")) << std::string("select 1\0; drop table o_CbZyZdb;\n", 34);
    const TRun run = Run(Db() + " < " + dir.File("input.sql"));
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("NUL character"), std::string::npos) << run.Err;
    EXPECT_EQ(Run(Db() + " -c 'select count(*) from o_CbZyZdb'").Status, 0) << "the table is still there";
}

TEST_F(AdminTool, NumbersOutOfRangeAreRefusedNotWrapped)
{
    // 4294967297 is 2^32 + 1: cut to 32 bits it would become 1, a valid scale, so the range has to
    // be checked before any narrowing. The first seed is above 2^63 - 1, and the second is below
    // zero.
    const std::pair<const char*, const char*> cases[] = {
        {"--demo --scale 4294967297", "--scale needs a whole number from 1 to 100000"},
        {"--demo --scale 0", "--scale needs a whole number from 1 to 100000"},
        {"--demo --seed 99999999999999999999", "--seed needs a whole number from 0 to 9223372036854775807"},
        {"--demo --seed -1", "--seed needs a whole number"},
    };
    for (const auto& [options, message] : cases) {
        const TRun run = Run(Db() + " " + options);
        EXPECT_EQ(run.Status, 2) << options;
        EXPECT_NE(run.Err.find(message), std::string::npos) << options << ": " << run.Err;
    }
    // The four refusals must come before the database is opened, or a mistyped option would leave
    // a new file behind.
    EXPECT_FALSE(std::filesystem::exists(Db()));
}

TEST_F(AdminTool, AMistypedFileIsNamedAndNotCreated)
{
    // No --init has run, so the file is absent. SQLite creates a missing file on an ordinary open,
    // and a typing error in the path would then look like an empty database.
    const TRun run = Run(Db() + " -c 'select 1'");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("数据库文件“" + Db() + "”不存在。请检查路径；新建数据库：mhosp-sql " + Db() + " --init"),
              std::string::npos)
        << run.Err;
    EXPECT_FALSE(std::filesystem::exists(Db()));
}

// A file of version 1 brought up to date unattended, a backup first; until then nothing else
// runs on it. (Today's program is of version 1 itself while no step has been added.)
TEST_F(AdminTool, UpgradeBringsAVersionOneFileUpToDateAfterABackup)
{
    {
        // The inner block ends the old connection before the tool opens the same file.
        testdb::TTestDatabase old(dir.File(""), testdb::EarlierSchema(1));
        for (const std::string& s : testdb::TestDataStatements("fixture-v1.sql")) old.Conn().ExecNative(s);
    }
    const std::string backup = Db() + ".v1.bak";
    if (engine::kSchemaVersion > 1) {
        const TRun refused = Run(Db() + " -c 'select count(*) from o_CbZyZdb'");
        EXPECT_EQ(refused.Status, 1);
        EXPECT_NE(refused.Err.find("schema version 1, this program's is " + std::to_string(engine::kSchemaVersion)),
                  std::string::npos)
            << refused.Err;
        EXPECT_NE(refused.Err.find("--upgrade"), std::string::npos) << refused.Err;
    }
    const TRun upgraded = Run(Db() + " --upgrade");
    EXPECT_EQ(upgraded.Status, 0) << upgraded.Err;
    auto db = engine::OpenConnection(Db(), engine::CreateSchema::No);
    EXPECT_EQ(db->SchemaVersion(), engine::kSchemaVersion);
    // The eight registrations of the version 1 fixture must still be there after the upgrade.
    EXPECT_EQ(Scalar(*db, "select count(*) from o_CbZyBxDj").AsInteger(), 8);
    EXPECT_EQ(std::filesystem::exists(backup), engine::kSchemaVersion > 1);
    if (engine::kSchemaVersion > 1) {
        // The copy has to be taken before the first step runs, so it still reports version 1.
        EXPECT_EQ(engine::CheckBackup(backup).SchemaVersion, 1);
    }
}

}  // namespace

TEST_F(AdminTool, RulesAreSetListedAndRefusedWithTheReason)
{
    ASSERT_EQ(Run(Db() + " --init").Status, 0);
    EXPECT_EQ(Run(Db() + " rules set 2026 1 --deductible 100 --ratio 0.85 --cap 80000").Status, 0);
    // The same year and level again, with the options in another order: they are read by name, and
    // the new values take the place of the first ones.
    EXPECT_EQ(Run(Db() + " rules set 2026 1 --cap 60000 --ratio 0.8 --deductible 150").Status, 0) << "replaced";
    const std::string out = dir.File("stdout");
    // Run() throws standard output away, so the listing is fetched by a direct call that sends it
    // to a file.
    ASSERT_EQ(std::system((std::string(MHOSP_SQL) + " " + Db() + " rules list >" + out).c_str()), 0);
    std::ifstream in(out);
    std::stringstream listed;
    listed << in.rdbuf();
    EXPECT_NE(listed.str().find("2026   1           150.00  0.8000     60000.00"), std::string::npos) << listed.str();
    // 100.00 was the deductible of the first rule. None of the new figures contains that text, so
    // finding it would mean the old row survived.
    EXPECT_EQ(listed.str().find("100.00"), std::string::npos) << listed.str();

    // A ratio written as a percentage, 85 for 0.85, is a well-formed number that the rule itself
    // refuses, hence status 1 and not 2.
    const TRun ratio = Run(Db() + " rules set 2026 1 --deductible 100 --ratio 85 --cap 80000");
    EXPECT_EQ(ratio.Status, 1);
    EXPECT_NE(ratio.Err.find("补偿比例应在0到1之间"), std::string::npos) << ratio.Err;
    const TRun removed = Run(Db() + " rules remove 2026 1");
    EXPECT_EQ(removed.Status, 0) << removed.Err;
    EXPECT_EQ(engine::CompensationRules(*engine::OpenConnection(Db(), engine::CreateSchema::No)).size(), 0u);
    // The rule is gone by now, so a second removal must say so instead of passing as done.
    const TRun again = Run(Db() + " rules remove 2026 1");
    EXPECT_EQ(again.Status, 1);
    EXPECT_NE(again.Err.find("没有2026年级别1的补偿方案。"), std::string::npos) << again.Err;
    // In turn: no subcommand, no cap, a deductible that is not a number, one option given twice,
    // and no level. The repeated --ratio makes three options, the right number, so counting them
    // would not be enough.
    for (const char* bad : {"rules", "rules set 2026 1 --deductible 100 --ratio 0.8",
                            "rules set 2026 1 --deductible x "
                            "--ratio 0.8 --cap 1",
                            "rules set 2026 1 --ratio 0.8 --ratio 0.8 --cap 1", "rules remove 2026"})
        EXPECT_EQ(Run(Db() + " " + bad).Status, 2) << bad;
}

TEST_F(AdminTool, CatalogueRulesAreImportedSetAndRefused)
{
    ASSERT_EQ(Run(Db() + " --init").Status, 0);
    // The name 药 in the listing below comes from this row; the imported file carries just the
    // code, class and cap.
    ASSERT_EQ(Run(Db() + " -c \"insert into p_BxXm(ItemCode,ItemName) values('X001','药')\"").Status, 0);
    std::ofstream(dir.File("items.csv")) << "ItemCode,ItemClass,Cap1\nX001,乙,12\n";
    EXPECT_EQ(Run(Db() + " catalogue import " + dir.File("items.csv")).Status, 0);
    // Sets two further fields on the imported item. The listing then has to show 乙 and the cap of
    // 12 from the import beside 女 and 3 from here, so a set must leave unnamed fields alone.
    EXPECT_EQ(Run(Db() + " catalogue set X001 MaxPerDay=3 Sex=女").Status, 0);
    const std::string out = dir.File("stdout");
    ASSERT_EQ(std::system((std::string(MHOSP_SQL) + " " + Db() + " catalogue list >" + out).c_str()), 0);
    std::ifstream in(out);
    std::stringstream listed;
    listed << in.rdbuf();
    EXPECT_NE(listed.str().find("X001,药,乙,女,,,3"), std::string::npos) << listed.str();
    EXPECT_NE(listed.str().find(",1=12.00"), std::string::npos) << listed.str();
    const TRun bad = Run(Db() + " catalogue set X001 ItemClass=丁");
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("ItemClass"), std::string::npos) << bad.Err;
    // No subcommand, no assignment, an assignment without a value, and an import without a file
    // are errors of the command line, hence status 2.
    for (const char* usage : {"catalogue", "catalogue set X001", "catalogue set X001 ItemClass", "catalogue import"})
        EXPECT_EQ(Run(Db() + " " + usage).Status, 2) << usage;
}

// A scheme without demo data reaches the desk: a role of the desk's rights is granted its
// subsystem, and the catalogues written by hand are given the initials they are found by.
TEST(AdminToolDesk, ADeskRoleGetsTheDesksSubsystemAndPinyinFillsTheCataloguesInitials)
{
    TempDir dir;
    const std::string db = dir.File("scheme.db");
    // Returns the raw wait status, which is fit for comparison with 0 but is not the exit code
    // itself.
    const auto run = [&](const std::string& args) {
        return std::system((std::string(MHOSP_SQL) + " " + db + " " + args + " >/dev/null 2>&1").c_str());
    };
    ASSERT_EQ(run("--init"), 0);
    ASSERT_EQ(run("role add DESK --rights 21,22,23,24,25"), 0);
    ASSERT_EQ(run("role add CLERK --rights 1,2"), 0);
    // PyCode is left out here and given as an empty string for J18.9 below; both rows must be
    // filled. I10 already has GXY, which differs from the YFXGXY its full name would give, so an
    // overwrite would show.
    ASSERT_EQ(run("-c \"insert into p_BxXm(ItemCode,ItemName) values('X0001','注射用头孢曲松钠')\""), 0);
    ASSERT_EQ(
        run("-c \"insert into p_Jbzd(IllCode,IllName,PyCode) values('J18.9','肺炎',''),('I10','原发性高血压','GXY')\""),
        0);
    ASSERT_EQ(run("pinyin"), 0);
    auto conn = engine::OpenConnection(db, engine::CreateSchema::No);
    const auto scalar = [&](const std::string& sql) { return conn->Query(sql).Cell(0, 0).AsString(); };
    EXPECT_EQ(scalar(" select count(*) from r_RoleItem where RoleCode='DESK' and SubSysCode='4' "), "1");
    EXPECT_EQ(scalar(" select count(*) from r_RoleItem where RoleCode='CLERK' and SubSysCode='4' "), "0");
    EXPECT_EQ(scalar(" select SubSysName from r_SubSysInfo where SubSysCode='4' "), "住院登记结算");
    // One letter for each of the eight characters: zhu she yong tou bao qu song na.
    EXPECT_EQ(scalar(" select PyCode from p_BxXm "), "ZSYTBQSN");
    EXPECT_EQ(scalar(" select PyCode from p_Jbzd where IllCode='J18.9' "), "FY");
    EXPECT_EQ(scalar(" select PyCode from p_Jbzd where IllCode='I10' "), "GXY") << "what a row holds stays";
}
