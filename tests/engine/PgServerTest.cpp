// What the server engine does beyond the statements: clerks saving at once in four processes,
// the server stopped in the middle of a save, refusals at connection, and the result columns'
// names. These run on the test server only ("pg.PgServer*").
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "EngineFixture.h"
#include "StatementForms.h"
#include "engine/OpenConnection.h"
#include "engine/PgDatabase.h"
#include "engine/Schema.h"

using namespace enginetest;

namespace {

const std::string kOrg = "320101";

RegKey Stay(int i)
{
    char card[32];
    std::snprintf(card, sizeof card, "C%06d", i);
    return {kOrg, card, "1", "1"};
}

// `count` discharged, unbilled stays with cards C000001, C000002, ... and fees 100 + i % 50.
void InsertDischarged(engine::Connection& db, int count)
{
    Variant args[] = {count};
    db.ExecNative("insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,PatientName,InDate,OutDate,JsDate,"
                  "TotalFee,CanFreeFee) select '320101', 'C' || lpad(i::text, 6, '0'), 1, 1, '患者' || i, "
                  "'2024-03-01', '2024-03-05', '2024-03-05', 100 + i % 50, 90 from generate_series(1, ?::int) i",
                  args);
}

const std::vector<std::string> kOrgScope = {"org:" + kOrg};

// The module's save: the next number, the bill over the stays still unbilled, the stays moved
// onto it, in one transaction of the institution's scope. Nothing is written when none of them is
// left. `billCode` is the login's institution, as the clerk's login gives it.
void SaveBill(IDataCtl& ctl, const std::vector<RegKey>& keys, const std::string& billCode = kOrg)
{
    const std::string condition = "(" + Condition(keys) + ") and BillNo is null and OutDate is not null";
    ctl.BeginTranFor({"org:" + billCode});
    try {
        const int64_t n = ctl.OpenSql(NextBillNo(billCode)).Cell(0, 0).AsInteger() + 1;
        ctl.CloseSql();
        if (ctl.OpenSql(" select count(*) as Cnt from o_CbZyBxDj where " + condition).Cell(0, 0).AsInteger() > 0) {
            ctl.execSql(InsertBill(billCode, std::to_string(n), "城关镇卫生院", "2024-03-06", "王建国", condition));
            ctl.execSql(UpdateBilledRegistrations(billCode, std::to_string(n), condition));
        }
        ctl.CommitTran();
    } catch (...) {
        ctl.RollbackTran();
        throw;
    }
}

int64_t Count(engine::Connection& db, const std::string& sql) { return Scalar(db, sql).AsInteger(); }

// Four clerks, a hundred bills each, one series. Each bill takes a stay of its own and one that
// all four clerks try to take (the same one at the same step).
TEST(PgServer, FourProcessesSaveAHundredBillsEachOfOneSeries)
{
    TempDir dir;
    testdb::TTestDatabase test(dir.File(""));
    constexpr int kClerks = 4, kBills = 100, kContested = kClerks * kBills;
    InsertDischarged(test.Conn(), kContested + kBills);
    std::vector<pid_t> clerks;
    for (int c = 0; c < kClerks; ++c)
        clerks.push_back(Child([&, c] {
            engine::TEngineDataCtl ctl(test.OpenAnother());
            for (int b = 0; b < kBills; ++b) SaveBill(ctl, {Stay(1 + c * kBills + b), Stay(kContested + 1 + b)});
        }));
    for (pid_t pid : clerks) EXPECT_EQ(ExitCode(pid), 0) << "no clerk saw an error";

    engine::Connection& db = test.Conn();
    EXPECT_EQ(Count(db, " select count(distinct BillNo) from o_CbZyZdb where BillCode='320101' "), kClerks * kBills);
    EXPECT_EQ(Count(db, " select max(BillNo) from o_CbZyZdb "), kClerks * kBills);
    EXPECT_EQ(Count(db, " select count(*) from o_CbZyBxDj where BillNo is null "), 0) << "every stay on a bill";
    EXPECT_EQ(Count(db, " select count(*) from o_CbZyBxDj r where not exists (select 1 from o_CbZyZdb z"
                        " where z.BillCode=r.BillCode and z.BillNo=r.BillNo) "),
              0);
    EXPECT_EQ(Count(db, " select count(*) from o_CbZyZdb z where Fee <> (select sum(TotalFee) from o_CbZyBxDj r"
                        " where r.BillCode=z.BillCode and r.BillNo=z.BillNo) or CanFreeFee <> (select"
                        " sum(CanFreeFee) from o_CbZyBxDj r where r.BillCode=z.BillCode and r.BillNo=z.BillNo) "),
              0)
        << "every bill's sums are its stays'";
}

// One institution's code as three desks name it: the server's collation takes them for one bill
// series, so they are one scope, and the clerks wait for each other instead of one of them being
// refused by the bills' key.
TEST(PgServer, ClerksNamingTheirInstitutionInAnotherCaseOrWidthShareItsSeries)
{
    TempDir dir;
    testdb::TTestDatabase test(dir.File(""));
    const std::vector<std::string> codes = {"QX01", "qx01", "ＱＸ０１"};
    constexpr int kBills = 40;
    InsertDischarged(test.Conn(), static_cast<int>(codes.size()) * kBills);
    std::vector<pid_t> clerks;
    for (size_t c = 0; c < codes.size(); ++c)
        clerks.push_back(Child([&, c] {
            engine::TEngineDataCtl ctl(test.OpenAnother());
            for (int b = 0; b < kBills; ++b) SaveBill(ctl, {Stay(1 + static_cast<int>(c) * kBills + b)}, codes[c]);
        }));
    for (pid_t pid : clerks) EXPECT_EQ(ExitCode(pid), 0) << "no clerk saw an error";
    EXPECT_EQ(Count(test.Conn(), " select count(distinct BillNo) from o_CbZyZdb where BillCode='QX01' "),
              static_cast<int64_t>(codes.size()) * kBills);
    EXPECT_EQ(Count(test.Conn(), " select count(*) from o_CbZyBxDj where BillNo is null "), 0);
}

// A cluster of the test's own, to stop and start again.
class OwnServer {
public:
    OwnServer() : state_(dir_.File("cluster"))
    {
        Script("start");
        std::FILE* f = std::fopen((state_ + "/url").c_str(), "r");
        char line[256] = {};
        if (f && std::fgets(line, sizeof line, f)) url_ = std::string(line, std::strcspn(line, "\n"));
        if (f) std::fclose(f);
        if (const char* old = std::getenv("PGPASSFILE")) oldPassFile_ = old;
        setenv("PGPASSFILE", (state_ + "/pgpass").c_str(), 1);
    }
    ~OwnServer()
    {
        Script("stop");
        setenv("PGPASSFILE", oldPassFile_.c_str(), 1);
    }
    void Halt() { Script("halt"); }
    void Resume() { Script("resume"); }
    void Restart() { Script("restart"); }
    std::string Url(const std::string& database) const { return url_ + database; }

private:
    void Script(const std::string& command)
    {
        const std::string line = "bash " MHOSP_PG_CLUSTER_SCRIPT " " + command + " " + state_;
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }
    TempDir dir_;
    std::string state_, url_, oldPassFile_;
};

// A desk idle while the server restarted loses nothing: its next change goes to a new session.
TEST(PgServer, AnIdleDesksFirstChangeAfterARestartOfTheServerGoesThrough)
{
    OwnServer server;
    auto db = engine::OpenPgDatabase(server.Url("scheme"));
    InsertDischarged(*db, 2);
    engine::TEngineDataCtl ctl(db);
    const int64_t before = Count(*db, "select pg_backend_pid()");
    server.Restart();
    EXPECT_NO_THROW(SaveBill(ctl, {Stay(1), Stay(2)}));
    EXPECT_EQ(Count(*db, " select count(*) from o_CbZyBxDj where BillNo is not null "), 2);
    EXPECT_NE(Count(*db, "select pg_backend_pid()"), before);
}

TEST(PgServer, AServerStoppedInTheMiddleOfASaveLeavesNoPartOfTheBillAndSaysSo)
{
    OwnServer server;
    auto db = engine::OpenPgDatabase(server.Url("scheme"));  // created with its schema
    InsertDischarged(*db, 6);
    engine::TEngineDataCtl ctl(db);
    SaveBill(ctl, {Stay(1), Stay(2)});
    const std::string condition = Condition({Stay(3), Stay(4)});

    ctl.BeginTran();
    ctl.execSql(InsertBill(kOrg, "2", "城关镇卫生院", "2024-03-06", "王建国", condition));
    server.Halt();
    try {
        ctl.execSql(UpdateBilledRegistrations(kOrg, "2", condition));
        ADD_FAILURE() << "the update ran without a server";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message().rfind(engine::kConnectionLostText, 0), 0u) << e.Message();
    }
    EXPECT_NO_THROW(ctl.RollbackTran());
    try {
        ctl.OpenSql(" select count(*) from o_CbZyZdb ");
        ADD_FAILURE() << "a query ran without a server";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message().rfind(engine::kServerUnreachableText, 0), 0u) << e.Message();
    }

    server.Resume();  // the next action connects again
    EXPECT_EQ(Count(*db, " select count(*) from o_CbZyZdb "), 1) << "bill 2 is not there at all";
    EXPECT_EQ(Count(*db, " select count(*) from o_CbZyBxDj where BillNo is not null "), 2);
    SaveBill(ctl, {Stay(3), Stay(4)});
    EXPECT_EQ(Count(*db, " select max(BillNo) from o_CbZyZdb "), 2);
}

TEST(PgServer, AServerThatCannotBeReachedOrAPasswordInTheUrlIsRefusedClearly)
{
    try {
        engine::OpenConnection("postgresql://clerk@127.0.0.1:1/scheme");
        ADD_FAILURE() << "connected to nothing";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message().rfind(
                      std::string(engine::kServerUnreachableText) + "\npostgresql://clerk@127.0.0.1:1/scheme: ", 0),
                  0u)
            << e.Message();
    }
    for (const char* url : {"postgresql://clerk:secret@127.0.0.1:1/scheme", "postgres://127.0.0.1/scheme?password=x"})
        try {
            engine::OpenConnection(url);
            ADD_FAILURE() << url;
        } catch (const EDatabaseError& e) {
            EXPECT_NE(e.Message().find("must not hold the password"), std::string::npos) << e.Message();
            EXPECT_EQ(e.Summary(), engine::kPasswordInUrlText) << "the clerk's box says it in Chinese";
            EXPECT_EQ(e.Message().find("secret"), std::string::npos);
        }
}

TEST(PgServer, ANulInAStatementOrAValueIsRefusedRatherThanCut)
{
    TempDir dir;
    testdb::TTestDatabase test(dir.File(""));
    InsertFixture(test.Conn());
    const std::string cut = std::string(" delete from p_Ylfwdw ") + '\0' + " where OrgCode='x' ";
    EXPECT_THROW(test.Conn().Exec(cut), EDatabaseError);
    const Variant value[] = {std::string("320101") + '\0' + "x"};
    EXPECT_THROW(test.Conn().ExecNative("update p_Ylfwdw set OrgName = ? where OrgCode = '320101'", value),
                 EDatabaseError);
    EXPECT_EQ(Count(test.Conn(), " select count(*) from p_Ylfwdw where OrgName='城关镇卫生院' "), 1);
    EXPECT_EQ(Count(test.Conn(), " select count(*) from p_Ylfwdw "), 4);
}

// Mended: with standard_conforming_strings off for the database or the role (as older servers
// are set up), a backslash before a quote ended the literal and the rest ran as SQL.
TEST(PgServer, QuotedTextsStayTextsWhateverTheDatabaseOrRoleSaysOfBackslashes)
{
    // A 50-character signature that deleted every row where it got through.
    const std::string signature = "\\'from p_Ylfwdw limit 0;delete from p_Ylfwdw--";
    // As saving writes it: insert ... select Q(signature) ... from.
    const std::string insert = " insert into p_Ylfwdw(OrgCode,AreaCode,OrgName) select '320199',AreaCode,'" +
                               std::string("\\''from p_Ylfwdw limit 0;delete from p_Ylfwdw--") +
                               "' from p_Ylfwdw where OrgCode='320101' ";
    for (const char* setting : {"ALTER DATABASE %s SET standard_conforming_strings = off",
                                "ALTER ROLE CURRENT_USER IN DATABASE %s SET standard_conforming_strings = off"}) {
        SCOPED_TRACE(setting);
        TempDir dir;
        testdb::TTestDatabase test(dir.File(""));
        InsertFixture(test.Conn());
        const std::string name = test.Target().substr(test.Target().rfind('/') + 1);
        char alter[200];
        std::snprintf(alter, sizeof alter, setting, name.c_str());
        test.Conn().ExecNative(alter);
        const std::shared_ptr<engine::Connection> clerk = test.OpenAnother();
        auto expectTheTextStored = [&] {
            clerk->Exec(insert);
            EXPECT_EQ(Count(*clerk, " select count(*) from p_Ylfwdw "), 5);
            EXPECT_EQ(Scalar(*clerk, " select OrgName from p_Ylfwdw where OrgCode='320199' ").AsString(), signature);
            clerk->Exec(" delete from p_Ylfwdw where OrgCode='320199' ");
        };
        expectTheTextStored();
        // And again after the connection was lost and made anew.
        const int64_t backend = Count(*clerk, "select pg_backend_pid()");
        test.Conn().ExecNative("select pg_terminate_backend(" + std::to_string(backend) + ", 5000)");
        expectTheTextStored();  // the first statement already on a new session
        EXPECT_NE(Count(*clerk, "select pg_backend_pid()"), backend);
    }
}

TEST(PgServer, ASessionWithoutConformingStringsRunsNothing)
{
    TempDir dir;
    testdb::TTestDatabase test(dir.File(""));
    InsertFixture(test.Conn());
    const std::shared_ptr<engine::Connection> clerk = test.OpenAnother();
    clerk->ExecNative("SET standard_conforming_strings = off");
    try {
        clerk->Exec(" delete from p_Ylfwdw ");
        ADD_FAILURE() << "ran";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Summary(), engine::kUnsafeServerTextsText);
        EXPECT_EQ(e.Details().rfind("standard_conforming_strings is off", 0), 0u) << e.Details();
    }
    EXPECT_EQ(Count(test.Conn(), " select count(*) from p_Ylfwdw "), 4);
}

// libpq prints what the server sends as a notice: none reach standard error, neither at
// connection nor from a statement.
TEST(PgServer, TheServersNoticesReachNoStandardError)
{
    TempDir dir;
    const std::string err = dir.File("stderr");
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    {
        testdb::TTestDatabase test(dir.File(""));
        test.Conn().ExecNative("create table if not exists p_Ylfwdw (OrgCode text)");  // exists: a notice
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(file);
    close(saved);
    std::ifstream in(err);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(printed, "");
}

TEST(PgServer, ADatabaseOfAnotherSchemaVersionIsRefusedNamingBoth)
{
    TempDir dir;
    testdb::TTestDatabase test(dir.File(""));
    for (const int version : {engine::kSchemaVersion - 1, engine::kSchemaVersion + 1}) {
        test.Conn().ExecNative("update mhosp_schema set version = " + std::to_string(version));
        try {
            engine::OpenConnection(test.Target(), engine::CreateSchema::IfNew);
            ADD_FAILURE() << "version " << version << " opened";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(e.Message().find(std::to_string(version)), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(std::to_string(engine::kSchemaVersion)), std::string::npos) << e.Message();
        }
    }
}

TEST(PgServer, ResultColumnsAreNamedAsTheStatementSpellsThem)
{
    TempDir dir;
    testdb::TTestDatabase test(dir.File(""));
    InsertFixture(test.Conn());
    const TDataPacket p = test.Conn().Query(
        " select OrgCode, orgname as OrgName, count(*) as Cnt, max(areacode) AreaCode from p_Ylfwdw group by OrgCode,OrgName ");
    std::vector<std::string> names;
    for (const auto& f : p.Fields) names.push_back(f.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"OrgCode", "OrgName", "Cnt", "AreaCode"}));
    const TDataPacket all = test.Conn().Query(" select * from p_ZyBxGs ");
    EXPECT_EQ(all.Fields[0].Name, "ExpressionsId") << "the schema's spelling";
}

TEST(PgServer, TextsCompareWithoutCaseAndTrailingBlanksAndAWriterWaitsForAnother)
{
    TempDir dir;
    testdb::TTestDatabase test(dir.File(""));
    InsertFixture(test.Conn());
    EXPECT_EQ(Count(test.Conn(), " select count(*) from p_Ylfwdw where OrgName='城关镇卫生院  ' "), 1);
    EXPECT_EQ(Count(test.Conn(), " select count(*) from r_RoleItem where RoleCode='r01' "), 1);
    EXPECT_EQ(Count(test.Conn(), " select count(*) from p_Ylfwdw where OrgCode like '3201%' "), 3);

    auto other = test.OpenAnother();
    other->Begin();
    test.Conn().SetBusyTimeout(std::chrono::milliseconds(50));
    std::vector<bool> told;
    test.Conn().SetBusyNotifier([&](bool waiting) { told.push_back(waiting); });
    try {
        test.Conn().Begin();
        ADD_FAILURE() << "two writers at once";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message().rfind(engine::kDatabaseBusyText, 0), 0u) << e.Message();
    }
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_FALSE(test.Conn().InTransaction());
    other->Rollback();
    test.Conn().Begin();
    test.Conn().Commit();
}

}  // namespace

namespace {

std::string PlanText(engine::PgDatabase& db, const std::string& tsql)
{
    std::string lines;
    const TDataPacket plan = db.Explain(tsql);
    for (size_t r = 0; r < plan.RowCount(); ++r) lines += plan.Cell(r, 0).AsString() + "\n";
    return lines;
}

}  // namespace

// A save's long key list goes to the server as one array per key column and each key is looked
// up through the table's index; the unbilled list's convert runs inlined, not once per row.
TEST(PgServer, KeyListsAreBoundArraysLookedUpByIndexAndConvertIsInlined)
{
    TempDir dir;
    testdb::TTestDatabase test(dir.File(""));
    auto& db = dynamic_cast<engine::PgDatabase&>(test.Conn());
    InsertDischarged(db, 2000);
    const RegKey odd{kOrg, "C\"9\\'x", "1", "1"};  // quotes and a backslash in the array's text
    db.ExecNative("insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,OutDate,TotalFee,CanFreeFee) "
                  "values ('320101', 'C\"9\\''x', 1, 1, '2024-03-05', 7, 7)");
    db.ExecNative("ANALYZE");
    std::vector<RegKey> keys = {odd};
    for (int i = 1; i <= 300; ++i) keys.push_back(Stay(i * 3));
    const std::string condition = Condition(keys);

    const engine::PgStatement bound = db.TranslateBound(UpdateBilledRegistrations(kOrg, "1", condition));
    EXPECT_EQ(bound.Arrays.size(), 4u);
    EXPECT_LT(bound.Text.size(), 500u) << "no key in the text";
    const std::string update = PlanText(db, UpdateBilledRegistrations(kOrg, "1", condition));
    EXPECT_NE(update.find("Tid Scan on public.o_cbzybxdj"), std::string::npos) << update;
    EXPECT_LT(update.find("Function Scan on tsql_v"), update.find("Index Scan using"))
        << "keys outside, look-ups inside";
    EXPECT_NE(update.find("Index Scan using"), std::string::npos) << update;
    EXPECT_EQ(update.find("Seq Scan"), std::string::npos) << update;

    db.Exec(InsertBill(kOrg, "1", "城关镇卫生院", "2024-03-06", "王建国", condition));
    db.Exec(UpdateBilledRegistrations(kOrg, "1", condition));
    EXPECT_EQ(Count(db, " select count(*) from o_CbZyBxDj where BillNo=1 "), 301);
    EXPECT_EQ(Count(db, " select count(*) from o_CbZyBxDj where BillNo=1 and CoopMedCode='C\"9\\''x' "), 1);
    EXPECT_EQ(Count(db, " select Fee from o_CbZyZdb where BillNo=1 "),
              Count(db, " select sum(TotalFee) from o_CbZyBxDj where BillNo=1 "));

    const std::string list = PlanText(db, UnbilledListOf(kOrg));
    EXPECT_EQ(list.find("tsql_convert"), std::string::npos) << list;
    EXPECT_NE(list.find("to_char"), std::string::npos) << list;
    EXPECT_NE(list.find("InitPlan"), std::string::npos) << "today's date once, not once per row\n" << list;
}

// The advisory locks that the connection's session holds in its database.
int64_t HeldLocks(engine::Connection& db)
{
    return Count(db, " select count(*) from pg_locks where locktype='advisory' and pid=pg_backend_pid() ");
}

// A writer waits for a writer of one of its scopes and for an unscoped one (or, unscoped, for
// any), and for nobody else; refused busy, it holds nothing.
TEST(PgServer, AWriterWaitsOnlyForWritersOfItsScopesOrUnscopedOnes)
{
    using Scopes = std::vector<std::string>;
    struct Case {
        Scopes Holder, Contender;
        bool Waits;
    };
    const Case cases[] = {
        {{"org:A"}, {"org:B"}, false},
        {{"org:A"}, {"accounts"}, false},
        {{"org:A"}, {"org:A"}, true},
        {{"org:A", "org:B"}, {"org:C", "org:B"}, true},
        {{"org:A"}, {}, true},
        {{}, {"org:B"}, true},
        {{}, {}, true},
    };
    TempDir dir;
    testdb::TTestDatabase test(dir.File(""));
    InsertFixture(test.Conn());
    engine::Connection& contender = test.Conn();
    contender.SetBusyTimeout(std::chrono::milliseconds(100));
    std::vector<bool> told;
    contender.SetBusyNotifier([&](bool waiting) { told.push_back(waiting); });
    auto holder = test.OpenAnother();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Holder) + " held, " + testing::PrintToString(c.Contender) + " begins");
        told.clear();
        holder->Begin(c.Holder);
        holder->Exec(" update p_Ylfwdw set OrgName=OrgName where OrgCode='320101' ");
        try {
            contender.Begin(c.Contender);
            EXPECT_FALSE(c.Waits) << "two writers at once";
            contender.Commit();
            EXPECT_TRUE(told.empty()) << "the busy notifier was told";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(c.Waits) << e.Message();
            EXPECT_EQ(e.Summary(), engine::kDatabaseBusyText) << e.Message();
            EXPECT_EQ(told, (std::vector<bool>{true, false}));
        }
        EXPECT_FALSE(contender.InTransaction());
        EXPECT_EQ(HeldLocks(contender), 0) << "the contender holds nothing afterwards";
        holder->Commit();
        EXPECT_EQ(HeldLocks(*holder), 0) << "the holder's locks go with its commit";
    }
}

// The second clerk of one series waits for the first and then numbers after the first's bill:
// its snapshot is taken after its locks, so it sees what the first committed.
TEST(PgServer, AWriterThatWaitedForItsScopeSeesWhatTheOtherCommitted)
{
    TempDir dir;
    testdb::TTestDatabase test(dir.File(""));
    InsertDischarged(test.Conn(), 10);
    auto first = test.OpenAnother();
    first->Begin(kOrgScope);
    const std::string taken = Condition({Stay(1), Stay(2)});
    first->Exec(InsertBill(kOrg, "1", "城关镇卫生院", "2024-03-06", "王建国", taken));
    first->Exec(UpdateBilledRegistrations(kOrg, "1", taken));

    std::vector<bool> told;
    std::thread second([&, db = test.OpenAnother()] {
        db->SetBusyNotifier([&](bool waiting) { told.push_back(waiting); });
        engine::TEngineDataCtl ctl(db);
        EXPECT_NO_THROW(SaveBill(ctl, {Stay(2), Stay(3)}));
    });
    usleep(300 * 1000);
    first->Commit();
    second.join();
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    EXPECT_EQ(Count(test.Conn(), " select max(BillNo) from o_CbZyZdb "), 2);
    EXPECT_EQ(Count(test.Conn(), " select count(*) from o_CbZyBxDj where BillNo=2 "), 1) << "stay 2 stays on bill 1";
    EXPECT_EQ(Count(test.Conn(), " select count(*) from o_CbZyZdb where BillNo=2 and Fee=103 "), 1);
}

// Two writers of different scopes changing one row: the one whose snapshot is older fails with
// its own message, and its transaction writes nothing (the key list bound as arrays or not).
TEST(PgServer, ARowChangedByAWriterOfAnotherScopeFailsTheStatementInsteadOfBeingSkipped)
{
    for (int stays : {2, 60}) {
        SCOPED_TRACE(std::to_string(stays) + " stays");
        TempDir dir;
        testdb::TTestDatabase test(dir.File(""));
        InsertDischarged(test.Conn(), stays);
        std::vector<RegKey> keys;
        for (int i = 1; i <= stays; ++i) keys.push_back(Stay(i));
        const std::string condition = "(" + Condition(keys) + ") and BillNo is null";

        auto late = test.OpenAnother();
        late->Begin(kOrgScope);
        EXPECT_EQ(Count(*late, " select count(*) from o_CbZyBxDj where " + condition), stays);
        auto other = test.OpenAnother();
        other->Begin({"org:320102"});
        other->Exec(" update o_CbZyBxDj set TotalFee=1 where " + Term(Stay(stays)));
        other->Commit();

        late->Exec(InsertBill(kOrg, "1", "城关镇卫生院", "2024-03-06", "王建国", condition));
        try {
            late->Exec(UpdateBilledRegistrations(kOrg, "1", condition));
            ADD_FAILURE() << "the changed row was passed over";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Summary(), engine::kConcurrentChangeText) << e.Message();
        }
        late->Rollback();
        EXPECT_EQ(Count(test.Conn(), " select count(*) from o_CbZyZdb "), 0);
        EXPECT_EQ(Count(test.Conn(), " select count(*) from o_CbZyBxDj where BillNo is not null "), 0);
        EXPECT_EQ(Count(test.Conn(), " select count(*) from o_CbZyBxDj where TotalFee=1 "), 1);
        EXPECT_EQ(HeldLocks(*late), 0);
    }
}

// Two writers naming the same two scopes in opposite order take them in one order: neither
// deadlocks, every change commits.
TEST(PgServer, WritersNamingTwoScopesInOppositeOrderNeverDeadlock)
{
    TempDir dir;
    testdb::TTestDatabase test(dir.File(""));
    InsertDischarged(test.Conn(), 1);
    auto writer = [](std::shared_ptr<engine::Connection> db, std::vector<std::string> scopes) {
        return std::thread([db, scopes] {
            for (int i = 0; i < 40; ++i) {
                try {
                    db->Begin(scopes);
                    db->Exec(" update o_CbZyBxDj set FreeFee=isnull(FreeFee,0)+1 where " + Term(Stay(1)));
                    usleep(1000);
                    db->Commit();
                } catch (const EDatabaseError& e) {
                    db->Rollback();
                    ADD_FAILURE() << e.Message();
                }
            }
        });
    };
    std::thread a = writer(test.OpenAnother(), {"org:A", "org:B"});
    std::thread b = writer(test.OpenAnother(), {"org:B", "org:A"});
    a.join();
    b.join();
    EXPECT_EQ(Count(test.Conn(), " select FreeFee from o_CbZyBxDj where " + Term(Stay(1))), 80);
}

// A desk frozen inside its transaction loses it after the server's idle limit (shortened here),
// its locks with it, whether they were the database's or its scope's: another writer goes on,
// and the frozen desk is told when it wakes. The engine's idle limit is no longer than the lock
// wait, so a writer waiting behind a frozen desk is let in rather than refused busy.
TEST(PgServer, AFrozenDesksTransactionEndsAfterTheIdleLimitAndTheDeskIsTold)
{
    TempDir dir;
    testdb::TTestDatabase test(dir.File(""));
    InsertFixture(test.Conn());
    EXPECT_EQ(
        Count(*test.OpenAnother(),
              " select count(*) from pg_settings i, pg_settings w where i.name='idle_in_transaction_session_timeout'"
              " and w.name='lock_timeout' and cast(i.setting as int) > 0"
              " and cast(i.setting as int) <= cast(w.setting as int) "),
        1);
    test.Conn().SetBusyTimeout(std::chrono::milliseconds(100));
    for (const std::vector<std::string>& scopes : {std::vector<std::string>{}, kOrgScope}) {
        SCOPED_TRACE(testing::PrintToString(scopes));
        auto frozen = test.OpenAnother();
        frozen->ExecNative("SET idle_in_transaction_session_timeout = 300");
        frozen->Begin(scopes);
        frozen->Exec(" update p_Ylfwdw set OrgName='甲' where OrgCode='320101' ");
        usleep(800 * 1000);
        test.Conn().Begin(scopes);
        test.Conn().Exec(" update p_Ylfwdw set OrgName='乙' where OrgCode='320101' ");
        test.Conn().Commit();
        // Whether it wakes to a statement or to its commit, it is told the change did not happen.
        try {
            if (scopes.empty())
                frozen->Exec(" update p_Ylfwdw set OrgName='丙' where OrgCode='320101' ");
            else
                frozen->Commit();
            ADD_FAILURE() << "the frozen desk's change went on";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Summary(), engine::kConnectionLostText) << e.Message();
        }
        frozen->Rollback();
        EXPECT_EQ(Text(test.Conn().Query(" select OrgName from p_Ylfwdw where OrgCode='320101' "), 0, "OrgName"), "乙");
        EXPECT_EQ(HeldLocks(*frozen), 0) << "a new session, holding nothing";
    }
}
