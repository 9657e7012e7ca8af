// What the server itself lets each logged-in user write, whatever program sends the statements:
// every write of a table of cases sent raw through libpq on the desks' role, as psql would,
// once for each kind of user and for a connection that logged nobody in. On the server only.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <map>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "TestDatabase.h"
#include "engine/Accounts.h"
#include "engine/Connection.h"

namespace {

using enginetest::TempDir;

// The kinds of user, in the order of a case's expectations.
struct TUser {
    const char* Code;
    const char* Name;
};
const TUser kUsers[] = {
    {"c1", "clinic clerk of 320101"}, {"c2", "restricted clerk"}, {"v1", "viewer"}, {"2001", "first reviewer"},
    {"2002", "second reviewer"},      {"a1", "administrator"},    {"", "nobody"}};

// A statement and, per kind of user, whether the server lets it write ('Y') or not ('N').
struct TCase {
    const char* Statement;
    const char* Allowed;
};

const TCase kCases[] = {
    // Bills: made "1" by a clinic for its institutions only.
    {"insert into o_CbZyZdb(BillCode,BillNo,CheckStatus,Fee,CanFreeFee,CheckFee1,CheckFee) values('320101',9,'1',0,0,0,0)",
     "YYNNNNN"},
    {"insert into o_CbZyZdb(BillCode,BillNo,CheckStatus) values('320101',9,'3')", "NNNNNNN"},
    {"insert into o_CbZyZdb(BillCode,BillNo,CheckStatus) values('320102',9,'1')", "NYNNNNN"},
    {"insert into o_CbZyZdb(BillCode,BillNo,CheckStatus) values('320103',9,'1')", "NNNNNNN"},
    // The status changes of each: the clinic submits 1 -> 2 and cancels what it made.
    {"update o_CbZyZdb set CheckStatus='2' where BillCode='320101' and BillNo=1", "YYNNNNN"},
    {"update o_CbZyZdb set CheckStatus='1' where BillCode='320101' and BillNo=2", "NNNNNNN"},
    {"delete from o_CbZyZdb where BillCode='320101' and BillNo=1", "YYNNNNN"},
    {"delete from o_CbZyZdb where BillCode='320101' and BillNo=2", "NNNNNNN"},
    // A second review with ten times the amount, and the reviews each level makes.
    {"select set_config('mhosp.user','2002',false); update o_CbZyZdb set CheckStatus='3', CheckFee=Fee*10 "
     "where BillCode='320101' and BillNo=2",
     "NNNNNNN"},
    {"update o_CbZyZdb set CheckStatus='3', CheckFee1=Fee where BillCode='320101' and BillNo=2", "NNNYNNN"},
    {"update o_CbZyZdb set CheckStatus='4', CheckFee=Fee where BillCode='320101' and BillNo=3", "NNNNYNN"},
    {"update o_CbZyZdb set CheckStatus='9' where BillCode='320101' and BillNo=2", "NNNYYNN"},
    // Stays: onto a bill the clinic made, off it, a discharge undone; nothing of a bill submitted.
    {"update o_CbZyBxDj set BillCode='320101',BillNo=1 where CoopMedCode='U1'", "YYNNNNN"},
    {"update o_CbZyBxDj set BillCode='320101',BillNo=1 where CoopMedCode='U3'", "NNNNNNN"},
    {"update o_CbZyBxDj set BillCode='320101',BillNo=2 where CoopMedCode='U1'", "NNNNNNN"},
    {"update o_CbZyBxDj set BillCode=null,BillNo=null where CoopMedCode='A1'", "YYNNNNN"},
    {"update o_CbZyBxDj set OutDate=null,DayCount=null,JsDate=null where CoopMedCode='U1'", "YYNNNNN"},
    {"update o_CbZyBxDj set TotalFee=1 where CoopMedCode='A2'", "NNNNNNN"},
    {"insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo) values('320101','N1',1,1)", "YYNNNNN"},
    // The review's columns of its level, in the reviewer's own name.
    {"update o_CbZyBxDj set CheckerCode1='2001',CheckOneFee=1 where CoopMedCode='A2'", "NNNYNNN"},
    {"update o_CbZyBxDj set CheckerCode1='2002',CheckOneFee=1 where CoopMedCode='A2'", "NNNNNNN"},
    {"update o_CbZyBxDjZb set KnockOffFee1=5 where CoopMedCode='A2'", "NNNYNNN"},
    {"update o_CbZyBxDjZb set KnockOffFee=5 where CoopMedCode='A3'", "NNNNYNN"},
    // The archive: a bill in second review, with the archive's right.
    {"insert into s_CbZyZdb select * from o_CbZyZdb where BillCode='320101' and BillNo=4", "NNNNYNN"},
    {"insert into s_CbZyZdb select * from o_CbZyZdb where BillCode='320101' and BillNo=1", "NNNNNNN"},
    {"delete from s_CbZyZdb", "NNNNNNN"},
    // Rules and institutions: administrators; roles and users: the owner's tool only.
    {"update p_ZyBcFa set Ratio=1.0, Cap=99999999", "NNNNNYN"},
    {"update p_Ylfwdw set OrgLevel='3' where OrgCode='320101'", "NNNNNYN"},
    {"insert into h_Role(RoleCode,RoleName,RightParam) values('X','x','1,2')", "NNNNNNN"},
    {"update h_User set Disabled='1'", "NNNNNNN"},
    // Events and reasons: written by the server's triggers alone.
    {"delete from o_CbZyZdbEvent", "NNNNNNN"},
    {"update o_CbZyZdbEvent set Reason='x'", "NNNNNNN"},
    {"insert into o_CbZyZdbEvent(BillCode,BillNo,Action,EventTime) values('320101',1,'审核','2024-01-01')", "NNNNNNN"},
    {"insert into o_CbZyBxDjZbReason(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,CheckLevel,Reason) "
     "values('320101','A2',1,1,1,1,'x')",
     "NNNNNNN"},
    {"delete from o_CbZyBxDjZbReason", "NNNNNNN"},
    // Sessions and locks: nothing by hand.
    {"select public.mhosp_open_session('2002','320101','{12,14}',true,'01',true)", "NNNNNNN"},
    {"insert into h_Session(TokenHash,UserCode,OrgCode,Rights,BillAll,Orgs,Administrator) "
     "values('x','2002','320101','{12}',true,'{}',false)",
     "NNNNNNN"},
    {"select 1 from mhosp_scope for update", "NNNNNNN"},
    {"select public.mhosp_lock_scopes('{org:320103}', true)", "NNNYYNN"},
    {"select public.mhosp_lock_database(true)", "NNNNNNN"},
};

class PgServerRights : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (
            const char* sql : {
                "insert into p_Ylfwdw(OrgCode,OrgName,OrgLevel) values('320101','城关镇卫生院','1'),"
                "('320102','东山镇卫生院','1'),('320103','西山镇卫生院','1')",
                "insert into p_ZyBcFa values(2024,'1',100,0.85,80000)",
                "insert into o_CbZyZdb(BillCode,BillNo,CheckStatus,Fee,CheckFee1,CheckFee) values "
                "('320101',1,'1',100,0,0),('320101',2,'2',100,0,0),('320101',3,'3',100,90,0),('320101',4,'4',100,90,80)",
                "insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,OutDate,TotalFee,BillCode,BillNo) values "
                "('320101','A1',1,1,'2024-03-08',100,'320101',1),('320101','A2',1,1,'2024-03-08',100,'320101',2),"
                "('320101','A3',1,1,'2024-03-08',100,'320101',3),('320101','A4',1,1,'2024-03-08',100,'320101',4)",
                "insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,OutDate,TotalFee) values "
                "('320101','U1',1,1,'2024-03-08',100),('320102','U2',1,1,'2024-03-08',100),"
                "('320103','U3',1,1,'2024-03-08',100)",
                "insert into o_CbZyBxDjZb(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,CanFreeFee,KnockOffFee1,KnockOffFee) "
                "values('320101','A2',1,1,1,50,0,0),('320101','A3',1,1,1,50,0,0)",
            })
            db.Conn().ExecNative(sql);
        accounts.AddRole({"CLERK", "收费员", "1,2,3,4,5,6,7,8", "2", {"320101"}});
        accounts.AddRole({"RESTRICTED", "限定机构收费员", "1,2,3,4,5,6,7,8", "2", {"320101", "320102"}});
        accounts.AddRole({"VIEWER", "查看员", "", "1", {}});
        accounts.AddRole({"FIRST", "一级审核员", "11,13", "1", {}});
        accounts.AddRole({"SECOND", "二级审核员", "12,13,14", "1", {}});
        const std::map<std::string, std::string> roles = {{"c1", "CLERK"},   {"c2", "RESTRICTED"}, {"v1", "VIEWER"},
                                                          {"2001", "FIRST"}, {"2002", "SECOND"},   {"a1", "ADMIN"}};
        for (const auto& [code, role] : roles) accounts.AddUser({code, code, "320101", {role}}, "secret-pass-" + code);
        for (const auto& [code, role] : roles) {
            auto desk = testdb::OpenAsDesk(db);
            const engine::LoginResult login = engine::Accounts(*desk).LogIn(code, "secret-pass-" + code, "desk-1");
            ASSERT_EQ(login.Outcome, engine::LoginOutcome::Accepted) << code;
            tokens[code] = login.User.SessionToken;
        }
    }

    // Everything a desk might change, as one text.
    std::string State()
    {
        std::string all;
        for (const char* table :
             {"o_CbZyZdb", "o_CbZyBxDj", "o_CbZyBxDjZb", "s_CbZyZdb", "p_ZyBcFa", "p_Ylfwdw", "h_Role", "h_User",
              "o_CbZyZdbEvent", "o_CbZyBxDjZbReason", "h_Session", "mhosp_scope"})
            all += db.Conn()
                       .QueryNative(
                           std::string("select coalesce(md5(string_agg(t::text, ',' order by t::text)), '') from ") +
                           table + " t")
                       .Cell(0, 0)
                       .AsString();
        return all;
    }

    // A raw libpq session of the desks' role, logged in as `code` (none: nobody).
    PGconn* RawDesk(const std::string& code)
    {
        PGconn* conn = PQconnectdb(testdb::DeskUrl(db).c_str());
        EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
        const char* values[] = {code.empty() ? "" : tokens[code].c_str()};
        PQclear(PQexecParams(conn, "select set_config('mhosp.session', $1, false)", 1, nullptr, values, nullptr,
                             nullptr, 0));
        return conn;
    }

    // Runs `sql` in a transaction: true when it wrote (or, for a select, answered) without an
    // error. A write is rolled back; a statement that wrote nothing is committed.
    bool Writes(PGconn* conn, const std::string& sql, std::string* why)
    {
        PQclear(PQexec(conn, "BEGIN"));
        PGresult* r = PQexec(conn, sql.c_str());
        const ExecStatusType status = PQresultStatus(r);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        const std::string rows = PQcmdTuples(r);
        const bool wrote = ok && (status == PGRES_TUPLES_OK ? PQntuples(r) > 0 : rows != "0");
        *why = ok ? "rows " + rows : PQresultErrorMessage(r);
        PQclear(r);
        PQclear(PQexec(conn, wrote || !ok ? "ROLLBACK" : "COMMIT"));
        return wrote;
    }

    TempDir dir;
    testdb::TTestDatabase db{dir.File("")};
    engine::Accounts accounts{db.Conn()};
    std::map<std::string, std::string> tokens;
};

TEST_F(PgServerRights, EachUserWritesWhatTheirRightsAllowAndARefusedWriteChangesNothing)
{
    const std::string before = State();
    for (size_t u = 0; u < std::size(kUsers); ++u) {
        PGconn* conn = RawDesk(kUsers[u].Code);
        for (const TCase& c : kCases) {
            std::string why;
            const bool wrote = Writes(conn, c.Statement, &why);
            EXPECT_EQ(wrote, c.Allowed[u] == 'Y') << kUsers[u].Name << ": " << c.Statement << "\n" << why;
            EXPECT_EQ(State(), before) << kUsers[u].Name << " changed something with: " << c.Statement;
        }
        PQfinish(conn);
    }
}

// Disabling a user ends their sessions at once.
TEST_F(PgServerRights, ADisabledUsersOpenSessionWritesNothingMore)
{
    PGconn* conn = RawDesk("c1");
    std::string why;
    EXPECT_TRUE(Writes(conn, kCases[0].Statement, &why)) << why;
    accounts.SetDisabled("c1", true);
    EXPECT_FALSE(Writes(conn, kCases[0].Statement, &why)) << why;
    PQfinish(conn);
}

// Reads of stays follow the same institutions: a clerk sees its own, a reviewer every one.
// Disabling a role ends its users' sessions; their next login holds none of its rights, so the
// server refuses the write, until the role is enabled again.
TEST_F(PgServerRights, ADisabledRoleGivesTheServersChecksNothingUntilItIsEnabled)
{
    PGconn* conn = RawDesk("c1");
    std::string why;
    EXPECT_TRUE(Writes(conn, kCases[0].Statement, &why)) << why;
    accounts.SetRoleDisabled("CLERK", true);
    EXPECT_FALSE(Writes(conn, kCases[0].Statement, &why)) << "the open session ended: " << why;
    PQfinish(conn);
    const auto logInAgain = [&] {
        auto desk = testdb::OpenAsDesk(db);
        const engine::LoginResult login = engine::Accounts(*desk).LogIn("c1", "secret-pass-c1", "desk-1");
        EXPECT_EQ(login.Outcome, engine::LoginOutcome::Accepted);
        tokens["c1"] = login.User.SessionToken;
        return login.User.RightParam;
    };
    EXPECT_EQ(logInAgain(), "");
    conn = RawDesk("c1");
    const std::string before = State();
    EXPECT_FALSE(Writes(conn, kCases[0].Statement, &why)) << why;
    EXPECT_EQ(State(), before);
    PQfinish(conn);
    accounts.SetRoleDisabled("CLERK", false);
    EXPECT_EQ(logInAgain(), "1,2,3,4,5,6,7,8");
    conn = RawDesk("c1");
    EXPECT_TRUE(Writes(conn, kCases[0].Statement, &why)) << why;
    PQfinish(conn);
}

TEST_F(PgServerRights, AUserReadsTheStaysOfTheirInstitutionsOnly)
{
    const char* expected[] = {"1", "2", "3", "3", "3", "1", "0"};  // of U1, U2, U3
    for (size_t u = 0; u < std::size(kUsers); ++u) {
        PGconn* conn = RawDesk(kUsers[u].Code);
        PGresult* r = PQexec(conn, "select count(*) from o_CbZyBxDj where CoopMedCode in ('U1', 'U2', 'U3')");
        ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << kUsers[u].Name << ": " << PQresultErrorMessage(r);
        EXPECT_EQ(std::string(PQgetvalue(r, 0, 0)), expected[u]) << kUsers[u].Name;
        PQclear(r);
        PQfinish(conn);
    }
}

// The event names the session's user, whatever the desk set, and goes to the scheme's table
// even when the desk made a temporary one of the same name.
TEST_F(PgServerRights, AnEventNamesTheSessionsUserAndNoTemporaryTableTakesIt)
{
    PGconn* conn = RawDesk("2001");
    for (const char* sql :
         {"create temporary table o_CbZyZdbEvent (like public.o_CbZyZdbEvent)",
          "select set_config('mhosp.user', '2002', false)",
          "update o_CbZyZdb set CheckStatus='3', CheckFee1=Fee where BillCode='320101' and BillNo=2"}) {
        PGresult* r = PQexec(conn, sql);
        EXPECT_NE(PQresultStatus(r), PGRES_FATAL_ERROR) << sql << ": " << PQresultErrorMessage(r);
        PQclear(r);
    }
    PQfinish(conn);
    EXPECT_EQ(db.Conn()
                  .QueryNative("select UserCode || ' ' || FromStatus || '>' || ToStatus from o_CbZyZdbEvent "
                               "where BillNo = 2 and Action = '审核'")
                  .Cell(0, 0)
                  .AsString(),
              "2001 2>3");
}

// Every spelling of a code answers as that code does: trailing blanks and letter case alike,
// a spaced or full-width spelling as an unknown code of its own, whether or not a user holds it.
TEST_F(PgServerRights, TheLoginSaltTellsNoSpellingOfACodeFromAnUnknownOne)
{
    auto desk = testdb::OpenAsDesk(db);
    auto salt = [&](const std::string& code) {
        const Variant args[] = {code};
        return desk->QueryNative("select mhosp_login_salt(?)", args).Cell(0, 0).AsString();
    };
    for (const char* known : {"c1", "x1"}) {
        const std::string code = known;
        EXPECT_EQ(salt(code + "  "), salt(code)) << code;
        EXPECT_EQ(salt(code == "c1" ? "C1" : "X1"), salt(code)) << code;
        EXPECT_NE(salt(code.substr(0, 1) + " " + code.substr(1)), salt(code)) << code;
    }
    EXPECT_NE(salt("ｃ１"), salt("c1"));
    EXPECT_EQ(engine::Accounts(*desk).LogIn("ｃ１", "secret-pass-c1", "desk-1").Outcome, engine::LoginOutcome::Refused);
    EXPECT_EQ(engine::Accounts(*desk).LogIn("c1 ", "secret-pass-c1", "desk-1").Outcome, engine::LoginOutcome::Accepted);
}

// A flood of logins from one source checks and writes only its allowance a minute.
TEST_F(PgServerRights, ALoginFloodWritesOnlyItsAllowanceAMinute)
{
    const int logged =
        static_cast<int>(db.Conn().QueryNative("select count(*) from h_LoginLog").Cell(0, 0).AsInteger());
    PGconn* conn = RawDesk("");
    for (int i = 0; i < 200; ++i) {
        const std::string code = "flood" + std::to_string(i);
        const char* values[] = {code.c_str(), "00", "h"};
        PQclear(PQexecParams(conn, "select * from mhosp_login($1, $2, $3)", 3, nullptr, values, nullptr, nullptr, 0));
    }
    PQfinish(conn);
    const int now = static_cast<int>(db.Conn().QueryNative("select count(*) from h_LoginLog").Cell(0, 0).AsInteger());
    EXPECT_LE(now - logged, 30);
    EXPECT_LE(db.Conn()
                  .QueryNative("select count(*) from h_LoginLock where UserCode COLLATE \"C\" like 'flood%'")
                  .Cell(0, 0)
                  .AsInteger(),
              30);
}

// The database's advisory lock held by hand stops nobody's save; a scope's row cannot be held.
TEST_F(PgServerRights, NoLockADeskTakesByHandStopsAnotherInstitutionsWriter)
{
    PGconn* hostile = RawDesk("c1");
    PQclear(PQexec(hostile, "select pg_advisory_lock(469853663088)"));
    PQclear(PQexec(hostile, "begin; select public.mhosp_lock_scopes('{org:320101}', false)"));
    auto clerk = testdb::OpenAsDesk(db);
    clerk->SetBusyTimeout(std::chrono::milliseconds(500));
    clerk->SetSessionToken(tokens["c2"]);
    engine::InOneTransaction(*clerk, {"org:320102"}, [&] {
        clerk->Exec(" insert into o_CbZyZdb(BillCode,BillNo,CheckStatus,Fee,CanFreeFee,CheckFee1,CheckFee) "
                    " values('320102',1,'1',0,0,0,0) ");
    });
    EXPECT_THROW(engine::InOneTransaction(*clerk, {"org:320101"}, [] {}), EDatabaseError) << "the hostile's own waits";
    PQfinish(hostile);
}

}  // namespace
