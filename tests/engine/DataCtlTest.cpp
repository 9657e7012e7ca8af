// DataCtl over the embedded engine: kinds of values, transactions, errors, procedures.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "EngineFixture.h"
#include "StatementForms.h"
#include "compensation/Compensation.h"
#include "engine/Schema.h"

using namespace enginetest;

namespace {

// Works on a real database file in its own directory, because some tests look at the file's
// permissions or open it a second time. Statements go through ctl in the host's T-SQL form, while
// db, the same connection, serves to inspect the result or to bypass the control.
class DataCtlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = engine::OpenDatabase(dir.File("scheme.db"), engine::CreateSchema::IfNew);
        InsertFixture(*db);
        ctl = std::make_shared<engine::TSqliteDataCtl>(db);
    }
    TempDir dir;
    std::shared_ptr<engine::Database> db;
    std::shared_ptr<engine::TSqliteDataCtl> ctl;
};

// Kept as one text in the form the host sends. The tests below pass it unchanged or replace the
// procedure's name in it.
const std::string kFeeCall = " Pro_Zy_FeeInterFace @OrgCode=" + Q(R1.Org) + ",@CoopMedCode=" + Q(R1.Card) +
                             ",@IDNo=" + Q(R1.IDNo) + ",@DiagNo=" + Q(R1.DiagNo) + ",@Type='1',@Info=:Info OutPut ";

TEST_F(DataCtlTest, NewFileGetsSchemaAndVersion)
{
    EXPECT_TRUE(engine::HasSchema(*db));
    EXPECT_EQ(db->SchemaVersion(), engine::kSchemaVersion);
    struct stat st {};
    ASSERT_EQ(stat(dir.File("scheme.db").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions; 0600 is read and write for the
    // owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "patients' data and password hashes are the owner's alone";
    // SQLite's write-ahead log and its shared memory file hold or index the same data. They are
    // there to be checked because the fixture keeps its connection open.
    for (const char* companion : {"scheme.db-wal", "scheme.db-shm"}) {
        ASSERT_EQ(stat(dir.File(companion).c_str(), &st), 0) << companion;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << companion;
    }
}

TEST_F(DataCtlTest, ValuesComeWithTheirKinds)
{
    // Mixes plain columns with computed ones, since SQLite knows a declared type only for the
    // former.
    TDataPacket p = ctl->OpenSql("select InDate, OutDate, IDNo, TotalFee, PatientName, Str(TotalFee,15,2) as S, "
                                 "sum(TotalFee) over () as Total, 1 as One from o_CbZyBxDj" +
                                 std::string(" where PatientNo='ZY0000103'"));
    ASSERT_EQ(p.RowCount(), 1u);
    EXPECT_EQ(p.Fields[0].Kind, TVarKind::Date);
    EXPECT_EQ(p.Cell(0, 0).Kind(), TVarKind::Date);
    EXPECT_EQ(p.Cell(0, 0).AsString(), TodayText());
    EXPECT_EQ(p.Cell(0, 1).Kind(), TVarKind::Null);  // still in hospital
    // The cell is NULL, yet the field keeps the Date kind of its column.
    EXPECT_EQ(p.Fields[1].Kind, TVarKind::Date);
    EXPECT_EQ(p.Cell(0, 2).Kind(), TVarKind::Integer);
    EXPECT_EQ(p.Cell(0, 3).Kind(), TVarKind::Float);  // money declared DECIMAL, stored as 88
    EXPECT_EQ(p.Cell(0, 4).AsString(), "李秀英");
    // Str pads on the left to 15 characters: ten blanks before the five of "88.00".
    EXPECT_EQ(p.Cell(0, 5).AsString(), "          88.00");
    EXPECT_EQ(p.Fields[7].Kind, TVarKind::Integer);
}

TEST_F(DataCtlTest, ConnectionSettingsReadBack)
{
    for (const engine::ConnectionSetting& setting : engine::ConnectionSettings())
        EXPECT_EQ(Scalar(*db, std::string("PRAGMA ") + setting.Pragma).AsString(), setting.Value) << setting.Pragma;
}

// convert(varchar/char(n), x, style) as the engine computes it.
TEST_F(DataCtlTest, ConvertToCharacters)
{
    // A length of 0 stands for none given, and then 30 characters are kept: the text of 32 loses
    // its last two. Lengths count characters, not bytes, so '张三丰' cut to 2 gives '张三'. The char
    // types pad with blanks up to the length, the varchar types do not.
    struct {
        const char* Call;
        const char* Out;  // nullptr: NULL
    } cases[] = {
        {"tsql_convert('varchar',10,'2024-03-05',126)", "2024-03-05"},
        {"tsql_convert('varchar',19,'2024-03-05 10:11:12',126)", "2024-03-05T10:11:12"},
        {"tsql_convert('varchar',10,'2024-03-05 10:11:12',126)", "2024-03-05"},
        {"tsql_convert('varchar',0,'2024-03-05 10:11:12.123',121)", "2024-03-05 10:11:12.123"},
        {"tsql_convert('varchar',0,'2024-03-05T10:11:12',126)", "2024-03-05T10:11:12"},
        {"tsql_convert('varchar',30,'2024-03-05 10:11:12',23)", "2024-03-05"},
        {"tsql_convert('VarChar',10,'2024-03-05',126)", nullptr},  // not a type it knows
        {"tsql_convert('varchar',5,'not a date',126)", "not a"},
        {"tsql_convert('nvarchar',2,'张三丰')", "张三"},
        {"tsql_convert('varchar',0,'一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二')",
         "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"},
        {"tsql_convert('char',5,'ab')", "ab   "},
        {"tsql_convert('nchar',3,'张')", "张  "},
        {"tsql_convert('char',2,'abc')", "ab"},
        {"tsql_convert('varchar',10,12.5)", "12.5"},
        {"tsql_convert('varchar',10,-7)", "-7"},
        {"tsql_convert('varchar',3,123456)", "123"},
        {"tsql_convert('varchar',10,null,126)", nullptr},
        {"tsql_convert('varchar',10,'')", ""},
    };
    for (const auto& c : cases) {
        Variant out;
        try {
            out = db->QuerySqlite(std::string("select ") + c.Call).Cell(0, 0);
        } catch (const EDatabaseError&) {
            // An error and a NULL result are both written as nullptr in the table, so a call that
            // throws passes only if no text was expected.
            EXPECT_EQ(c.Out, nullptr) << c.Call;
            continue;
        }
        EXPECT_EQ(out.IsNull(), c.Out == nullptr) << c.Call;
        if (c.Out) {
            EXPECT_EQ(out.AsString(), c.Out) << c.Call;
        }
    }
}

// T-SQL takes getdate() once per statement: every row of one run sees the same instant, and the
// next run of the same (cached) statement a later one.
TEST_F(DataCtlTest, GetDateIsOneValuePerRunOfAStatement)
{
    // Joining the table with itself four times gives the fourth power of its rows, enough
    // evaluations for a clock read per row to show more than one instant.
    const std::string sql = " select count(distinct getdate()) as Instants, min(getdate()) as Now from"
                            " (select 1 from o_CbZyBxDj a, o_CbZyBxDj b, o_CbZyBxDj c, o_CbZyBxDj d) x ";
    TDataPacket first = ctl->OpenSql(sql);
    EXPECT_EQ(first.Cell(0, 0).AsInteger(), 1);
    // Long enough for the second run to get a later instant; the two are then compared as text,
    // which sorts in time order.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    TDataPacket second = ctl->OpenSql(sql);
    EXPECT_EQ(second.Cell(0, 0).AsInteger(), 1);
    EXPECT_LT(first.Cell(0, 1).AsString(), second.Cell(0, 1).AsString());
}

// The lines of SQLite's plan for a statement as the engine runs it.
std::string PlanOf(engine::Database& db, const std::string& tsql)
{
    // The statement is translated first, since SQLite has to explain its own dialect. Column 3 of
    // the plan is the readable detail.
    TDataPacket plan = db.QuerySqlite("explain query plan " + db.Translate(tsql));
    std::string lines;
    for (size_t r = 0; r < plan.RowCount(); ++r) lines += plan.Cell(r, 3).AsString() + "\n";
    return lines;
}

TEST_F(DataCtlTest, UnbilledListTakesItsOrderFromAnIndex)
{
    const std::string plan = PlanOf(*db, UnbilledListOf("320101"));
    EXPECT_NE(plan.find("ix_o_CbZyBxDj_UnbilledByDates"), std::string::npos) << plan;
    // SQLite names a temporary B-tree when it has to sort by itself. Its absence shows that the
    // rows already leave the index in the order asked for.
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

TEST_F(DataCtlTest, TextComparesWithoutCaseAndTrailingBlanks)
{
    EXPECT_EQ(ctl->OpenSql("select * from o_CbZyBxDj where CoopMedCode='320101000001  ' and PatientName='李秀英 '")
                  .RowCount(),
              2u);
    // The identifier is given in lower case on purpose, to match a stored one that differs in
    // case.
    EXPECT_EQ(ctl->OpenSql("select * from p_ZyBxGs where ExpressionsId='gs01'").RowCount(), 1u);
    EXPECT_EQ(ctl->OpenSql("select * from o_CbZyZdb where BillNo='5'").RowCount(), 1u);  // BillNo compares as a number
}

TEST_F(DataCtlTest, FailingStatementCarriesMessageAndText)
{
    // The blanks at both ends belong to the check: the message must contain the statement exactly
    // as it was passed in, not its translation.
    const std::string bad = " select NoSuchColumn from o_CbZyBxDj where BillNo is null ";
    try {
        ctl->OpenSql(bad);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("no such column: NoSuchColumn"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find(bad), std::string::npos) << e.Message();
    }
    // The fixture already holds a bill numbered 5 for this code, so the insert breaks the unique
    // key.
    const std::string duplicate = " insert into o_CbZyZdb(BillCode,BillNo) values('320101',5)";
    try {
        ctl->execSql(duplicate);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("UNIQUE constraint failed"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find(duplicate), std::string::npos);
    }
}

TEST_F(DataCtlTest, AStatementHoldingANulIsRefusedWhole)
{
    // The length is given explicitly because a std::string made from the bare literal would end at
    // the NUL and hold only "select 1".
    const std::string smuggled("select 1\0; delete from o_CbZyZdb", 33);
    const std::string bills = Scalar(*db, "select count(*) from o_CbZyZdb").AsString();
    // The plus signs turn the two lambdas into plain function pointers of one type, which the list
    // needs.
    for (auto run : {+[](engine::TSqliteDataCtl&c, const std::string&s) { c.execSql(s); },
                     +[](engine::TSqliteDataCtl&c, const std::string&s) { c.OpenSql(s); }}) {
        try {
            run(*ctl, smuggled);
            FAIL() << "no error";
        } catch (const EDatabaseError& e) {
            // The position counts from 0: "select 1" fills bytes 0 to 7. The message quotes the
            // text only as far as the NUL.
            EXPECT_EQ(e.Message(), "the statement holds a NUL character (at byte 8) and is not run\nSQL: select 1");
        }
    }
    EXPECT_EQ(Scalar(*db, "select count(*) from o_CbZyZdb").AsString(), bills);
}

// Another process's writer: the statement waits (the notifier told), then fails with the
// clerk's text first.
TEST_F(DataCtlTest, AStatementWaitingForAnotherWriterSaysTheDatabaseIsBusy)
{
    // A second connection to the same file takes the part of the other process. The schema is
    // already there, so none is created.
    auto writer = engine::OpenDatabase(dir.File("scheme.db"), engine::CreateSchema::No);
    std::vector<bool> told;
    db->SetBusyNotifier([&](bool waiting) { told.push_back(waiting); });
    // Kept short so that the test does not sit out a longer wait.
    db->SetBusyTimeout(std::chrono::milliseconds(30));
    writer->Begin();
    try {
        // The transaction opens with BEGIN IMMEDIATE, which asks for the write lock at once. The
        // conflict therefore appears here and not at the first write inside the transaction.
        ctl->BeginTran();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), std::string(engine::kDatabaseBusyText) + "\ndatabase is locked\nSQL: BEGIN IMMEDIATE");
    }
    // Told once when the wait begins and once when it ends, even though it ends in failure. A
    // notifier left at true would go on showing a wait that is over.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    writer->Rollback();
    EXPECT_NO_THROW(ctl->BeginTran());
    ctl->RollbackTran();
    EXPECT_EQ(told.size(), 2u) << "no wait, nothing told";
}

TEST_F(DataCtlTest, RollbackUndoesEverySharedStatement)
{
    // A transaction belongs to the connection, not to the control, so an update made through one
    // control is undone by a rollback through the other.
    auto second = std::make_shared<engine::TSqliteDataCtl>(db);  // the window shown again: same connection
    ctl->BeginTran();
    second->execSql(" update o_cbzyzdb    set CheckStatus='2'  where BillCode='320101'   and BillNo=5");
    EXPECT_EQ(Scalar(*db, "select CheckStatus from o_CbZyZdb where BillNo=5").AsString(), "2");
    ctl->RollbackTran();
    EXPECT_EQ(Scalar(*db, "select CheckStatus from o_CbZyZdb where BillNo=5").AsString(), "1");
    EXPECT_NO_THROW(ctl->RollbackTran());  // nothing open: nothing to undo
    ctl->BeginTran();
    // Transactions do not nest on the shared connection. The refused second start leaves the first
    // one open, and it can still be committed.
    EXPECT_THROW(second->BeginTran(), EDatabaseError);
    ctl->CommitTran();
}

TEST_F(DataCtlTest, FeeProcedureAnswersThroughExecProcWithItsRefusals)
{
    Variant answer = ctl->ExecProc(kFeeCall);
    EXPECT_EQ(answer.AsString(), std::string("0&") + compensation::kNoLevelText) << "the fixture sets no levels";
    std::string none = " Pro_Zy_FeeInterFace @OrgCode=" + Q(R3.Org) + ",@CoopMedCode=" + Q(R3.Card) +
                       ",@IDNo=" + Q(R3.IDNo) + ",@DiagNo=" + Q(R3.DiagNo) + ",@Type='1',@Info=:Info OutPut ";
    // Only the refusal mark is compared here, not the reason after it.
    EXPECT_EQ(ctl->ExecProc(none).AsString().substr(0, 2), "0&");
}

TEST_F(DataCtlTest, ProcedureTheDatabaseDoesNotHoldNamesIt)
{
    std::string archive = kFeeCall;
    // Swaps the seven characters of the prefix for the same prefix with an "S", which makes the
    // archive procedure's name.
    archive.replace(archive.find("Pro_Zy_"), 7, "Pro_Zy_S");
    try {
        ctl->ExecProc(archive);  // registered with the engine, but not in this database's SysObjects
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("Pro_Zy_SFeeInterFace"), std::string::npos) << e.Message();
    }
    EXPECT_THROW(ctl->ExecProc(" Pro_Nowhere @A='1',@Info=:Info OutPut "), EDatabaseError);
    // SysObjects is consulted when the call is made: once its rows are gone, the procedure that
    // answered before is refused as well.
    ctl->execSql("delete from SysObjects");
    EXPECT_EQ(ctl->OpenSql(" select name from SysObjects where name ='Pro_Zy_FeeInterFace' ").RowCount(), 0u);
    EXPECT_THROW(ctl->ExecProc(kFeeCall), EDatabaseError);
}

TEST_F(DataCtlTest, RegisteredProcedureGetsItsArguments)
{
    // A procedure needs both: its name in this database's SysObjects and a function registered
    // with the engine.
    db->ExecSqlite("insert into SysObjects(name) values('Pro_Echo')");
    db->RegisterProcedure("Pro_Echo", [](engine::Connection&, const engine::ProcedureCall& c) {
        // Arguments are found whatever the case of their names: "orgcode" gets @OrgCode. The
        // doubled quote arrives as a single one, the unquoted -7 as a number, and null reads as
        // empty text.
        return Variant(c.Arg("orgcode").AsString() + "|" + c.Arg("IDNo").AsString() + "|" + c.Arg("Note").AsString());
    });
    EXPECT_EQ(ctl->ExecProc(" exec Pro_Echo @OrgCode='3201''01',@IDNo=-7,@Note=null,@Info=:Info OutPut ").AsString(),
              "3201'01|-7|");
    // A parameter without a value is malformed and raises an error instead of being passed as
    // empty.
    EXPECT_THROW(ctl->ExecProc(" Pro_Echo @OrgCode"), EDatabaseError);
}

TEST(ProcedureCall, ParsesTheModulesCallForm)
{
    engine::ProcedureCall c = engine::ParseProcedureCall(
        " Pro_Zy_FeeInterFace @OrgCode='320101',@CoopMedCode='',@IDNo='1',@DiagNo='2',@Type='1',@Info=:Info OutPut ");
    EXPECT_EQ(c.Name, "Pro_Zy_FeeInterFace");
    // The output parameter counts as an argument too: five inputs and @Info, which is the last and
    // the one marked Output.
    ASSERT_EQ(c.Args.size(), 6u);
    EXPECT_EQ(c.Arg("CoopMedCode").AsString(), "");
    EXPECT_TRUE(c.Args[5].Output);
    EXPECT_FALSE(c.Args[4].Output);
}

}  // namespace
