// The accounts on both engines: the admin tool's commands and their refusals, the lock-out
// counted in the database (across processes too), the login log, and the version-2 step from a
// version-1 database. On the server only ("pg.PgServerDesk*"): what the desks' role may do.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "EngineFixture.h"
#include "engine/Accounts.h"
#include "engine/CompensationRules.h"
#include "engine/OpenConnection.h"
#include "engine/Schema.h"

using namespace enginetest;

namespace engine {
std::vector<std::string> StatementsOfVersion2(EngineKind engine);
}

namespace {

// Status is the tool's exit code, or -1 when the process did not exit by itself, for instance when
// a signal ended it. The tests look for refusals and confirmations in Err, and for listings in
// Out.
struct TRun {
    int Status;
    std::string Out, Err;
};

// A file that cannot be opened gives an empty string and no exception, so a run that captured
// nothing shows up as a text that is not found.
std::string Slurp(const std::string& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// GoogleTest builds a new fixture for each test, so each one starts with its own directory and
// database. Tool works on that database from a separate process, while `accounts` works on it from
// here, so what one writes the other has to read from the database.
class AccountsTest : public ::testing::Test {
protected:
    // mhosp-sql on the test's database with `args`, `input` on standard input.
    TRun Tool(const std::string& args, const std::string& input = "")
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the shell opens it. With no input given the file is empty and the tool
        // meets the end of its input at once.
        std::ofstream(dir.File("in")) << input;
        // A shell splits and unquotes `args`, so a test passes a blank as ' ' and an empty
        // argument as ''. The files in, out and err are written over by each run, so two runs in
        // one fixture must not overlap.
        const std::string command = std::string(MHOSP_SQL) + " '" + db.Target() + "' " + args + " <" + dir.File("in") +
                                    " >" + dir.File("out") + " 2>" + dir.File("err");
        // std::system returns a wait status, not the exit code, so the code has to be taken out
        // with the macros.
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir.File("out")), Slurp(dir.File("err"))};
    }
    // Reads the first cell of the first row, so the query must return a row, as count(*) does even
    // on an empty table.
    int Count(const std::string& sql) { return static_cast<int>(db.Conn().QueryNative(sql).Cell(0, 0).AsInteger()); }
    // Each call is a real attempt: it is logged, a failure adds to the code's count and a success
    // clears it. Tests that count failures must include the calls made through here.
    engine::LoginOutcome Login(const std::string& code, const std::string& password)
    {
        return accounts.LogIn(code, password, "desk-1").Outcome;
    }
    // The common starting state: one institution, one role, one user. The institution comes first
    // because a role or user naming an unknown one is refused. The rights are given as "2,1" on
    // purpose, so that reading back "1,2" shows they are put in order.
    void AddClerk()
    {
        accounts.AddOrg({"320102", "东山镇卫生院", "3201", "1"});
        accounts.AddRole({"CLERK", "收费员", "2,1", "", {"320102"}});
        accounts.AddUser({"2001", "孙丽", "320102", {"CLERK"}}, "secret-2001");
    }

    // The order of these members matters: the database is made inside `dir` and `accounts` uses
    // the database's connection. They are destroyed in reverse, so the connection outlives its
    // user and the directory goes last.
    TempDir dir;
    testdb::TTestDatabase db{dir.File("")};
    engine::Accounts accounts{db.Conn()};
};

TEST_F(AccountsTest, TheToolAddsInstitutionsRolesAndUsersWhoThenLogIn)
{
    EXPECT_EQ(Tool("org add 320102 东山镇卫生院 --area 3201").Status, 0);
    EXPECT_EQ(Tool("role add CLERK --rights 2,1 --org 320102 --name 收费员").Status, 0);
    // The password goes in on standard input, not among the arguments, and the check below makes
    // sure the tool does not echo it in its messages.
    const TRun add = Tool("user add 2001 --name 孙丽 --org 320102 --role CLERK", "secret-2001\n");
    ASSERT_EQ(add.Status, 0) << add.Err;
    EXPECT_EQ(add.Err.find("secret-2001"), std::string::npos);

    const engine::LoginResult login = accounts.LogIn("2001", "secret-2001", "desk-1");
    ASSERT_EQ(login.Outcome, engine::LoginOutcome::Accepted);
    EXPECT_EQ(login.User.UserName, "孙丽");
    EXPECT_EQ(login.User.OrgName, "东山镇卫生院");
    EXPECT_EQ(login.User.AreaCode, "3201");
    EXPECT_EQ(login.User.RightParam, "1,2");
    // No --bill-all was given with the role, only --org; its login then reports scope 2.
    EXPECT_EQ(login.User.IsBillAll, "2");
    EXPECT_EQ(login.User.RightCode, engine::kBillingRightCode);
    EXPECT_FALSE(login.User.Administrator);
    EXPECT_EQ(
        Count(
            "select count(*) from r_BillCheckList where RoleCode = 'CLERK' and OrgCode = '320102' and BillCheck = '1'"),
        1);

    // The spacing is part of the check. Columns are padded by width on screen, where a Chinese
    // character takes two places: 孙丽 is 4 wide and gets 6 blanks, just as 2001 does, so both fill
    // 10.
    const TRun users = Tool("user list");
    EXPECT_NE(users.Out.find("2001      孙丽      320102   东山镇卫生院  CLERK  active"), std::string::npos)
        << users.Out;
    EXPECT_NE(Tool("role list").Out.find("CLERK     收费员      1,2     2          320102"), std::string::npos);
    EXPECT_NE(Tool("org list").Out.find("320102   东山镇卫生院  3201"), std::string::npos);

    EXPECT_EQ(Tool("user passwd 2001", "another-pass\n").Status, 0);
    EXPECT_EQ(Login("2001", "secret-2001"), engine::LoginOutcome::Refused);
    EXPECT_EQ(Login("2001", "another-pass"), engine::LoginOutcome::Accepted);
    EXPECT_EQ(Tool("user disable 2001").Status, 0);
    EXPECT_EQ(Login("2001", "another-pass"), engine::LoginOutcome::Refused)
        << "a disabled user is refused as a wrong password is";
    EXPECT_NE(Tool("user list").Out.find("disabled"), std::string::npos);
    EXPECT_EQ(Tool("user enable 2001").Status, 0);
    EXPECT_EQ(Login("2001", "another-pass"), engine::LoginOutcome::Accepted);
    // The grant adds to the roles held and does not replace them: CLERK is still there to be
    // revoked at the end of this test.
    EXPECT_EQ(Tool("user grant 2001 --role ADMIN").Status, 0);
    EXPECT_TRUE(accounts.LogIn("2001", "another-pass", "desk-1").User.Administrator);
    EXPECT_EQ(Tool("org add 320103 西河乡卫生院").Status, 0);
    // The institutions are given in reverse order and the list shows them sorted.
    EXPECT_EQ(Tool("role orgs CLERK --org 320103 --org 320102").Status, 0);
    EXPECT_NE(Tool("role list").Out.find("320102,320103"), std::string::npos);
    EXPECT_EQ(Tool("user revoke 2001 --role CLERK").Status, 0);
    // ADMIN is still held here, yet no rights remain: being an administrator is reported in its
    // own flag and brings no entries in RightParam.
    EXPECT_EQ(accounts.LogIn("2001", "another-pass", "desk-1").User.RightParam, "");
}

// From an empty database, as a scheme is set up: the institution's level, given when it is added
// or changed later, picks the rule its stays are reckoned by.
TEST_F(AccountsTest, AnInstitutionsLevelPicksTheRuleItsStaysAreReckonedBy)
{
    const TRun add = Tool("org add 320105 县人民医院 --area 3201 --level 2");
    ASSERT_EQ(add.Status, 0) << add.Err;
    EXPECT_EQ(Tool("org add 320106 南山乡卫生院").Status, 0) << "a level may come later";
    const TRun list = Tool("org list");
    EXPECT_NE(list.Out.find("320105   县人民医院    3201      2\n"), std::string::npos) << list.Out;
    const std::vector<engine::OrgInfo> orgs = accounts.Orgs();
    ASSERT_EQ(orgs.size(), 2u);
    EXPECT_EQ(orgs[0].Code + " " + orgs[0].AreaCode + " " + orgs[0].Level, "320105 3201 2");
    EXPECT_EQ(orgs[1].Level, "");

    // The two rules differ in both the amount deducted and the rate, so the result tells which one
    // was used as a whole. For a fee of 1200, mixing them would give 700 or 765, neither of which
    // is expected below.
    engine::SetCompensationRule(db.Conn(), {2026, "1", 200, 0.85, 3000});
    engine::SetCompensationRule(db.Conn(), {2026, "2", 300, 0.70, 3000});
    // The span points into the initializer list's array, which lives until the call to this lambda
    // ends, so the values are valid for as long as ExecNative runs. They fill the question marks
    // in order.
    const auto run = [&](const std::string& sql, std::initializer_list<Variant> values) {
        db.Conn().ExecNative(sql, std::span<const Variant>(values.begin(), values.size()));
    };
    run("insert into SysObjects(name) values(?)", {"Pro_Zy_FeeInterFace"});  // the scheme's fee procedure
    run("insert into p_CbNhGrXx(CoopMedCode,IDNo,Name) values(?,?,?)", {"K1", 1, "参合人"});
    run("insert into p_Fylb(FeeTypeCode,FeeTypeName,IfBc) values(?,?,?)", {"01", "西药费", "1"});
    run("insert into o_CbZyJsb(OrgCode,CoopMedCode,IDNo,DiagNo,InDate,OutDate,FreeFee) values(?,?,?,?,?,?,?)",
        {"320105", "K1", 1, 1, "2026-03-01", "2026-03-08", 0});
    run("insert into o_CbZyBxDjZb(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,ItemCode,FeeTypeCode,Fee,CanFreeFee) "
        "values(?,?,?,?,?,?,?,?,?)",
        {"320105", "K1", 1, 1, 1, "X1", "01", 1200, 1200});
    // Asks the procedure afresh on each call and keeps the part of its answer before the first #.
    // The stay and its fees are the same both times; the institution's level is what changes in
    // between.
    const auto amount = [&] {
        const std::string answer =
            db.Conn()
                .CallProcedure(" Pro_Zy_FeeInterFace @OrgCode='320105',@CoopMedCode='K1',@IDNo='1',"
                               "@DiagNo='1',@Type='1',@Info=:Info OutPut ")
                .AsString();
        return answer.substr(0, answer.find('#'));
    };
    EXPECT_EQ(amount(), "1&630.00") << "(1200 - 300) x 0.70 by the rule of level 2";

    const TRun level = Tool("org level 320105 1");
    ASSERT_EQ(level.Status, 0) << level.Err;
    EXPECT_NE(level.Err.find("institution 320105: level 1"), std::string::npos) << level.Err;
    EXPECT_EQ(amount(), "1&850.00") << "(1200 - 200) x 0.85 by the rule of level 1";
}

// AddClerk leaves 320102 with one user and one role, which are the two uses the refusal has to
// count. The institution 320109 starts with none.
TEST_F(AccountsTest, AnInstitutionNobodyUsesIsRemovedAndOneInUseIsRefusedNamingItsUses)
{
    AddClerk();
    accounts.AddOrg({"320109", "新设卫生院", "3201", ""});
    // Taken before the stay is inserted, so the code passed to RemoveOrg comes from a view that is
    // out of date by then. The refusal therefore has to rest on what the database holds at the
    // removal.
    const std::vector<engine::OrgInfo> listed = accounts.Orgs();  // what the administrator's list shows

    const TRun used = Tool("org remove 320102");
    EXPECT_NE(used.Status, 0);
    EXPECT_NE(used.Err.find("机构“320102”仍有用户 1、角色 1，不能删除。"), std::string::npos) << used.Err;

    // A clerk's stay at the new institution, after the list was shown: the removal sees it.
    db.Conn().ExecNative("insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo) values('320109','K9',1,1)");
    // The inner handler compares the text and throws again, so that EXPECT_THROW still sees the
    // exception. A removal that goes through, or an exception of another type, fails the test as
    // well.
    EXPECT_THROW(
        try { accounts.RemoveOrg(listed.back().Code); } catch (const engine::EAccountError& e) {
            EXPECT_STREQ(e.what(), "机构“320109”仍有住院登记 1，不能删除。");
            throw;
        },
        engine::EAccountError);
    // The stay has to go first, otherwise the tool's removal below would be refused for the same
    // reason.
    db.Conn().ExecNative("delete from o_CbZyBxDj where OrgCode='320109'");

    const TRun removed = Tool("org remove 320109");
    ASSERT_EQ(removed.Status, 0) << removed.Err;
    EXPECT_NE(removed.Err.find("institution 320109 removed"), std::string::npos) << removed.Err;
    EXPECT_EQ(Count("select count(*) from p_Ylfwdw where OrgCode = '320109'"), 0);
    EXPECT_EQ(Count("select count(*) from p_Ylfwdw where OrgCode = '320102'"), 1);
    const TRun again = Tool("org remove 320109");
    EXPECT_NE(again.Err.find("机构“320109”不存在"), std::string::npos) << again.Err;
}

// Used to build a name just over the limit: kMaxNameLength + 1 copies of one character.
std::string Repeated(const std::string& text, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

// The cases run one after another on the same database, and many use the same new codes, such as
// 2002 or R9. A case that wrote something would therefore also upset later ones, before the counts
// at the end are checked.
TEST_F(AccountsTest, EachCommandRefusesBadInputClearlyAndWritesNothing)
{
    AddClerk();
    std::string manyRights;  // 61 numbers of three digits: 243 characters
    // Each number brings its own leading blank, so the list can follow the role's code directly on
    // the command line. The 243 characters are 61 x 3 digits and 60 separators.
    for (int n = 100; n <= 160; ++n) manyRights += " " + std::to_string(n);
    // Message is a part of the expected error text, not the whole of it; the exit status must also
    // differ from zero.
    struct Case {
        std::string Args, Input, Message;
    };
    // Some cases would break two rules, and the message shows which is checked first. The password
    // 2002 equals the user code but is reported as too short. ABCDEFGH is long enough, so it
    // reaches the comparison with the code abcdefgh, which ignores case.
    const std::vector<Case> cases{
        {"user add 2002 --name 王 --org 320102", "short\n", "密码太短"},
        {"user add 2002 --name 王 --org 320102", "2002\n", "密码太短"},
        {"user add abcdefgh --name 王 --org 320102", "ABCDEFGH\n", "密码不能与用户代码相同"},
        {"user add 2001 --name 王 --org 320102", "secret-pass\n", "用户代码“2001”已存在"},
        {"user add 2002 --name 王 --org 999999", "secret-pass\n", "机构“999999”不存在"},
        {"user add 2002 --name 王 --org 320102 --role NOPE", "secret-pass\n", "角色“NOPE”不存在"},
        {"user add 2002 --name 王 --org 320102", "", "没有读到密码"},
        {"user passwd 9999", "secret-pass\n", "用户“9999”不存在"},
        {"user disable 9999", "", "用户“9999”不存在"},
        {"user grant 2001 --role NOPE", "", "角色“NOPE”不存在"},
        {"role add CLERK --rights 1", "", "角色代码“CLERK”已存在"},
        {"role add R9 --rights 1,x", "", "权限“1,x”不合格"},
        {"role add R9 --rights 1 --bill-all 3", "", "制单范围"},
        {"role add R9 --rights 1 --org 999999", "", "机构“999999”不存在"},
        {"org add 320102 又一个", "", "机构代码“320102”已存在"},
        {"role orgs CLERK --org 999999", "", "机构“999999”不存在"},
        {"role orgs ADMIN --org 320102", "", "角色“ADMIN”不存在或不是本系统新增的制单角色"},
        {"user add 2002 --org 320102", "", "missing --name"},
        {"user frob 2001", "", "unknown command user frob"},
        {"user rename 9999 王", "", "用户“9999”不存在"},
        {"user rename 2001 ' '", "", "姓名不能为空"},
        {"user rename 2001 " + Repeated("王", engine::kMaxNameLength + 1), "", "姓名太长"},
        {"user rename 2001", "", "expected 2 arguments"},
        {"user move 2001 999999", "", "机构“999999”不存在"},
        {"user move 9999 320102", "", "用户“9999”不存在"},
        {"role rights NOPE 1", "", "角色“NOPE”不存在"},
        {"role rights CLERK 1,x", "", "权限“1,x”不合格"},
        {"role rights CLERK", "", "expected the role and its rights"},
        {"role rights CLERK" + manyRights, "", "权限太多"},
        {"org add 320109 某院 --level 123", "", "机构级别“123”不合格"},
        {"org add 320109 某院 --level 一", "", "机构级别“一”不合格"},
        {"org add 320109 某院 --level \"1'\"", "", "机构级别“1'”不合格"},
        {"org level 320102 ' '", "", "机构级别不能为空"},
        {"org level 320102 'a b'", "", "机构级别“a b”不合格"},
        {"org level 999999 1", "", "机构“999999”不存在"},
        {"org level 320102", "", "expected 2 arguments"},
    };
    for (const Case& c : cases) {
        const TRun run = Tool(c.Args, c.Input);
        EXPECT_NE(run.Status, 0) << c.Args;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Args << ": " << run.Err;
    }
    // These are the numbers AddClerk left behind. There are two roles because a new database
    // already holds ADMIN beside the CLERK that was added.
    EXPECT_EQ(Count("select count(*) from h_User"), 1) << "nothing half written";
    EXPECT_EQ(Count("select count(*) from r_UserRights where UserCode <> '2001'"), 0);
    EXPECT_EQ(Count("select count(*) from h_Role"), 2);
    EXPECT_EQ(Count("select count(*) from r_RoleItem"), 1);
    EXPECT_EQ(Count("select count(*) from r_BillCheckList"), 1);
    const engine::UserInfo clerk = accounts.Users().back();
    EXPECT_EQ(clerk.Name + " " + clerk.OrgCode, "孙丽 320102");
    EXPECT_EQ(accounts.Roles().back().Rights, "1,2");
    EXPECT_EQ(Count("select count(*) from p_Ylfwdw"), 1);
    EXPECT_EQ(accounts.Orgs().front().Level, "1");
}

TEST_F(AccountsTest, TheToolRenamesAndMovesUsersAndChangesRightsThatTheNextLoginHolds)
{
    AddClerk();
    accounts.AddOrg({"320103", "西河乡卫生院", "3201", "1"});
    const engine::LoginResult before = accounts.LogIn("2001", "secret-2001", "desk-1");
    ASSERT_EQ(before.Outcome, engine::LoginOutcome::Accepted);

    const TRun rename = Tool("user rename 2001 孙丽丽");
    EXPECT_EQ(rename.Status, 0) << rename.Err;
    EXPECT_NE(rename.Err.find("user 2001: name 孙丽丽"), std::string::npos) << rename.Err;
    EXPECT_EQ(Tool("user move 2001 320103").Status, 0);
    // The rights may be spread over several arguments, each holding one number or a list. Here "5"
    // and "1,3" are joined and sorted into 1,3,5, and they replace the earlier 1,2.
    const TRun rights = Tool("role rights CLERK 5 1,3");
    EXPECT_EQ(rights.Status, 0) << rights.Err;
    EXPECT_NE(rights.Err.find("role CLERK: rights 1,3,5"), std::string::npos) << rights.Err;
    EXPECT_NE(Tool("user list").Out.find("2001      孙丽丽    320103   西河乡卫生院  CLERK"), std::string::npos)
        << Tool("user list").Out;
    EXPECT_EQ(before.User.RightParam, "1,2") << "a session keeps what it logged in with";

    const engine::LoginResult after = accounts.LogIn("2001", "secret-2001", "desk-1");
    ASSERT_EQ(after.Outcome, engine::LoginOutcome::Accepted);
    EXPECT_EQ(after.User.UserName, "孙丽丽");
    EXPECT_EQ(after.User.OrgCode + " " + after.User.OrgName, "320103 西河乡卫生院");
    EXPECT_EQ(after.User.RightParam, "1,3,5");
    EXPECT_EQ(after.User.IsBillAll, "2") << "the role's institutions stay";
    // An empty argument takes all rights away, whereas leaving the argument out is refused as a
    // mistake in the command.
    EXPECT_EQ(Tool("role rights CLERK ''").Status, 0);
    EXPECT_EQ(accounts.LogIn("2001", "secret-2001", "desk-1").User.RightParam, "");
}

// A disabled role counts for nothing at login, whatever else the user holds; enabling it gives its
// rights, institutions and billing row back. The administrators' role is never disabled.
TEST_F(AccountsTest, ADisabledRoleGrantsNothingAtLoginUntilItIsEnabled)
{
    AddClerk();
    // VIEWER's right and billing scope differ from CLERK's, so each login below shows which of the
    // two roles it counted.
    accounts.AddRole({"VIEWER", "查看员", "13", "1", {}});
    const TRun disable = Tool("role disable CLERK");
    EXPECT_EQ(disable.Status, 0) << disable.Err;
    EXPECT_NE(Tool("role list").Out.find("disabled"), std::string::npos);
    engine::LoginResult login = accounts.LogIn("2001", "secret-2001", "desk-1");
    ASSERT_EQ(login.Outcome, engine::LoginOutcome::Accepted) << "the user is not disabled, only the role";
    // With no enabled role left the login still succeeds, but with empty rights, an empty right
    // code and scope 2, the value a role bound to listed institutions has.
    EXPECT_EQ(login.User.RightParam + "|" + login.User.RightCode + "|" + login.User.IsBillAll, "||2");

    accounts.SetRoles("2001", {"CLERK", "VIEWER"});
    login = accounts.LogIn("2001", "secret-2001", "desk-1");
    EXPECT_EQ(login.User.RightParam + "|" + login.User.IsBillAll, "13|1") << "the enabled role alone counts";

    EXPECT_EQ(Tool("role enable CLERK").Status, 0);
    login = accounts.LogIn("2001", "secret-2001", "desk-1");
    // The rights of both roles are merged and sorted as numbers; sorted as text, 13 would come
    // before 2.
    EXPECT_EQ(login.User.RightParam + "|" + login.User.RightCode, "1,2,13|" + std::string(engine::kBillingRightCode));

    const TRun admin = Tool("role disable ADMIN");
    EXPECT_NE(admin.Status, 0);
    EXPECT_NE(admin.Err.find("系统管理员角色不能停用。"), std::string::npos) << admin.Err;
    EXPECT_NE(Tool("role disable NOSUCH").Err.find("角色“NOSUCH”不存在。"), std::string::npos);
    EXPECT_EQ(Count("select count(*) from h_Role where Disabled = '1'"), 0);
}

// An institution typed in another case (or, where the server's collation takes it for the same,
// in full width) is stored as its own code, which a login then hands on as the bill series and
// the scope; so is a code a user's row written earlier holds in another case.
TEST_F(AccountsTest, AnInstitutionTypedAnotherWayIsStoredAndLoggedInAsItsOwnCode)
{
    // The full-width spelling is tried on the server alone. On the file engine a second spelling
    // in mixed case takes its place, so both engines get two different ways of typing QX01.
    const bool server = db.Conn().Kind() == engine::EngineKind::Postgres;
    accounts.AddOrg({"QX01", "青溪乡卫生院", "3201", "1"});
    accounts.AddOrg({"320102", "东山镇卫生院", "3201", "1"});
    const std::string wide = server ? "ＱＸ０１" : "Qx01";
    // Both --org options mean the same institution, so the role must end up with one row for it
    // and not two.
    ASSERT_EQ(Tool("role add CLERK --rights 1 --org qx01 --org " + wide, "").Status, 0);
    accounts.AddUser({"2001", "孙丽", "qx01", {"CLERK"}}, "secret-2001");
    accounts.AddUser({"2002", "李华", "320102", {"CLERK"}}, "secret-2002");
    accounts.MoveUser("2002", wide);
    // Returns the first column of each row as text, in the order the query gives.
    const auto codes = [&](const std::string& sql) {
        const TDataPacket p = db.Conn().QueryNative(sql);
        std::vector<std::string> out;
        for (size_t r = 0; r < p.RowCount(); ++r) out.push_back(p.Cell(r, 0).AsString());
        return out;
    };
    EXPECT_EQ(codes("select OrgCode from h_User order by UserCode"), (std::vector<std::string>{"QX01", "QX01"}));
    EXPECT_EQ(codes("select OrgCode from r_BillCheckList"), std::vector<std::string>{"QX01"});

    db.Conn().ExecNative("update h_User set OrgCode = 'qx01' where UserCode = '2001'");  // as an older program wrote it
    // The row still holds qx01 at this point, so the login itself has to look up the institution
    // and hand on the code as the institution's own record spells it.
    const engine::LoginResult login = accounts.LogIn("2001", "secret-2001", "desk-1");
    ASSERT_EQ(login.Outcome, engine::LoginOutcome::Accepted);
    EXPECT_EQ(login.User.OrgCode + " " + login.User.OrgName, "QX01 青溪乡卫生院");
}

// Two administrators at once: each change re-checks, in its transaction, that the value it
// replaces is still the one its administrator saw.
TEST_F(AccountsTest, AChangeOvertakenByAnotherAdministratorIsRefusedAndTheirsStays)
{
    AddClerk();
    accounts.AddOrg({"320103", "西河乡卫生院", "3201", "1"});
    accounts.AddOrg({"320104", "南湖镇卫生院", "3201", "1"});
    // A second connection to the same database stands for the other administrator, so the two
    // share nothing but what is stored.
    auto other = db.OpenAnother();
    engine::Accounts second(*other);
    // Both administrators start from Shown. Theirs is written first, Mine is then refused with the
    // text in Refusal, and Held reads back the value now stored. Change receives the new value and
    // the value its administrator saw.
    struct Case {
        const char* What;
        std::function<void(engine::Accounts&, const std::string& value, const std::optional<std::string>& shown)>
            Change;
        std::string Shown, Theirs, Mine, Refusal;
        std::function<std::string()> Held;
    };
    // Each case changes a field of its own, so none depends on the one before. Shown must be
    // spelled as the lists give it: the rights are "1,2" here, although AddClerk passed "2,1".
    const std::vector<Case> cases{
        {"name", [](engine::Accounts& a, const std::string& v, const auto& s) { a.RenameUser("2001", v, s); }, "孙丽",
         "孙丽丽", "孙莉", "用户“2001”的姓名已被其他管理员改为“孙丽丽”，本次未修改。",
         [&] { return accounts.Users().back().Name; }},
        {"institution", [](engine::Accounts& a, const std::string& v, const auto& s) { a.MoveUser("2001", v, s); },
         "320102", "320103", "320104", "用户“2001”的所属机构已被其他管理员改为“320103”，本次未修改。",
         [&] { return accounts.Users().back().OrgCode; }},
        {"rights", [](engine::Accounts& a, const std::string& v, const auto& s) { a.SetRoleRights("CLERK", v, s); },
         "1,2", "1,2,5", "1,3", "角色“CLERK”的权限已被其他管理员改为“1,2,5”，本次未修改。",
         [&] { return accounts.Roles().back().Rights; }},
        {"level", [](engine::Accounts& a, const std::string& v, const auto& s) { a.SetOrgLevel("320102", v, s); }, "1",
         "2", "3", "机构“320102”的级别已被其他管理员改为“2”，本次未修改。",
         [&] { return accounts.Orgs().front().Level; }},
    };
    for (const Case& c : cases) {
        // The order is the point of the test: this change goes through because Shown is still
        // current, and that makes the same Shown out of date for the next one.
        c.Change(second, c.Theirs, c.Shown);
        try {
            c.Change(accounts, c.Mine, c.Shown);
            ADD_FAILURE() << c.What << ": the overtaken change went through";
        } catch (const engine::EAccountError& e) {
            EXPECT_EQ(std::string(e.what()), c.Refusal);
        }
        EXPECT_EQ(c.Held(), c.Theirs) << c.What;
        // With the current value passed as seen, the same change is accepted, so a refusal blocks
        // nothing beyond that one attempt.
        c.Change(accounts, c.Mine, c.Theirs);  // seen anew
        EXPECT_EQ(c.Held(), c.Mine) << c.What;
    }
}

// There are two ways to lose the last administrator, disabling the user and taking the role away,
// and both must be refused. The login at the end shows that neither refusal left anything changed.
TEST_F(AccountsTest, TheOnlyAdministratorWhoCanLogInStaysOne)
{
    accounts.AddFirstAdministrator({"admin", "管理员", "320101", {}}, "城关镇卫生院", "admin-pass");
    EXPECT_THROW(accounts.AddFirstAdministrator({"admin2", "又一个", "320101", {}}, "", "admin-pass"),
                 engine::EAccountError);
    const TRun disable = Tool("user disable admin");
    EXPECT_NE(disable.Err.find("唯一能登录的系统管理员"), std::string::npos) << disable.Err;
    EXPECT_NE(Tool("user revoke admin --role ADMIN").Status, 0);
    EXPECT_EQ(Login("admin", "admin-pass"), engine::LoginOutcome::Accepted);
}

// The count belongs to the code as typed, not to a user: 9999 has no account and locks just as
// 2001 does, so the answer does not tell which codes exist.
TEST_F(AccountsTest, FiveFailuresInARowLockACodeWhetherOrNotItHoldsAUser)
{
    AddClerk();
    for (const std::string code : {"2001", "9999"}) {
        for (int i = 1; i < engine::kFailuresBeforeLock; ++i)
            EXPECT_EQ(Login(code, "guess-" + std::to_string(i)), engine::LoginOutcome::Refused);
        // The failure that reaches the limit already answers Locked. With a limit of five, the
        // loop above makes four refused attempts and this is the fifth.
        EXPECT_EQ(Login(code, "guess-5"), engine::LoginOutcome::Locked) << code;
        EXPECT_EQ(Login(code, "secret-2001"), engine::LoginOutcome::Locked) << "the right password waits too";
    }
    EXPECT_NE(Tool("user list").Out.find("locked"), std::string::npos);
    ASSERT_EQ(Tool("user unlock 2001").Status, 0);
    EXPECT_EQ(Login("2001", "secret-2001"), engine::LoginOutcome::Accepted);

    // A success clears the count; the lock ends after its minutes by the database's clock.
    for (int i = 1; i < engine::kFailuresBeforeLock; ++i) Login("2001", "guess");
    EXPECT_EQ(Login("2001", "secret-2001"), engine::LoginOutcome::Accepted);
    // Four failures came before the success and this is one more. Had the success not cleared the
    // count, this attempt would be the fifth and answer Locked.
    EXPECT_EQ(Login("2001", "guess"), engine::LoginOutcome::Refused);
    // Moving the end of the lock into the past spares the test the wait. The next wrong password
    // is then Refused and not Locked, so an expired lock does not carry its old count over.
    db.Conn().ExecNative("update h_LoginLock set LockedUntil = '2000-01-01 00:00:00' where UserCode = '9999'");
    EXPECT_EQ(Login("9999", "guess"), engine::LoginOutcome::Refused);
}

// Each process fails just once, so a count kept in a process's memory would stay at one. The lock
// can come about only if the attempts are added up in the database.
TEST_F(AccountsTest, FiveProcessesEachFailingOnceLockTheCode)
{
    AddClerk();
    std::vector<pid_t> children;
    for (int i = 0; i < engine::kFailuresBeforeLock; ++i)
        children.push_back(Child([&] {
            // Each child opens a connection of its own, because an open database connection must
            // not be shared between processes. All children are started before the first is waited
            // for, so their attempts may overlap and none may be lost from the count.
            auto own = db.OpenAnother();
            engine::Accounts(*own).LogIn("2001", "guess", "desk-" + std::to_string(i));
        }));
    for (pid_t child : children) EXPECT_EQ(ExitCode(child), 0);
    EXPECT_EQ(Login("2001", "secret-2001"), engine::LoginOutcome::Locked);
}

TEST_F(AccountsTest, EveryAttemptIsLoggedAndTheToolPrintsTheLog)
{
    AddClerk();
    Login("2001", "guess");
    Login("2001", "secret-2001");
    Login("nobody", "guess");
    // The entries come oldest first, and the attempt with a code that belongs to nobody is among
    // them.
    const std::vector<engine::LoginLogEntry> log = accounts.LoginLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].UserCode + " " + log[0].HostName + " " + log[0].Result, "2001 desk-1 失败");
    EXPECT_EQ(log[1].Result, "成功");
    EXPECT_EQ(log[2].UserCode + " " + log[2].Result, "nobody 失败");
    EXPECT_EQ(log[0].Time.size(), 23u) << log[0].Time;
    const TRun printed = Tool("log logins");
    EXPECT_EQ(printed.Status, 0);
    EXPECT_NE(printed.Out.find("nobody    desk-1    失败"), std::string::npos) << printed.Out;
    EXPECT_NE(printed.Out.find("(3 rows)"), std::string::npos);
}

// What a desk typed reaches the administrator's terminal as text: the control characters of a login
// code or host name are shown escaped, never sent; CSV into a file keeps them as they are.
TEST_F(AccountsTest, TheLogShowsControlCharactersTypedAtADeskEscaped)
{
    // As a terminal would read it, this code sets the window title and then clears the screen.
    const std::string code = "\x1b]0;pwned\x07\x1b[2J";
    accounts.LogIn(code, "guess", "desk\xe2\x80\xae-1\xc2\x9b");  // a right-to-left override, a C1 CSI
    const TRun printed = Tool("log logins");
    ASSERT_EQ(printed.Status, 0) << printed.Err;
    EXPECT_EQ(printed.Out.find_first_of("\x1b\x07"), std::string::npos) << printed.Out;
    EXPECT_EQ(printed.Out.find("\xc2\x9b"), std::string::npos) << printed.Out;
    EXPECT_NE(printed.Out.find("\\x1B]0;pwned\\x07\\x1B[2J  desk\\u202E-1\\x9B  失败"), std::string::npos)
        << printed.Out;
    const TRun csv = Tool("--csv log logins");
    EXPECT_NE(csv.Out.find("," + code + ",desk\xe2\x80\xae-1\xc2\x9b,"), std::string::npos) << csv.Out;
}

// The re-check is inside the change's transaction: a change that waited for another
// administrator's open one sees what that one wrote.
TEST_F(AccountsTest, AChangeThatWaitedForAnotherAdministratorsChecksWhatThatOneWrote)
{
    AddClerk();
    auto other = db.OpenAnother();
    // The open change takes the same scope, "accounts", as the rename below needs, so the rename
    // has to wait for the commit.
    other->Begin({"accounts"});
    other->ExecNative("update h_User set UserName = '孙丽丽' where UserCode = '2001'");
    std::string refusal;
    // Until the join, `accounts` and `refusal` belong to this thread, and the main thread touches
    // neither. An exception of another type would leave the thread's function and end the whole
    // test program.
    std::thread mine([&] {
        try {
            accounts.RenameUser("2001", "孙莉", std::string("孙丽"));
        } catch (const engine::EAccountError& e) {
            refusal = e.what();
        }
    });
    // Gives the thread time to reach the waiting point. If it is slower than that, the rename
    // starts after the commit and is refused with the same text, so the test does not fail by
    // chance; it then merely proves less.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other->Commit();
    mine.join();
    EXPECT_EQ(refusal, "用户“2001”的姓名已被其他管理员改为“孙丽丽”，本次未修改。");
    EXPECT_EQ(accounts.Users().back().Name, "孙丽丽");
}

// On a server logins and an administrator's changes (accounts, compensation rules) write in
// scopes of their own: a clerk's change left open holds up none of them. A file has one writer
// at a time.
TEST_F(AccountsTest, OnAServerAClerksOpenChangeHoldsUpNeitherLoginsNorAdministratorsChanges)
{
    AddClerk();
    // Shortens the wait for a busy database, so that on a file the blocked change below gives up
    // after a tenth of a second.
    db.Conn().SetBusyTimeout(std::chrono::milliseconds(100));
    auto clerk = db.OpenAnother();
    clerk->Begin({"org:320102"});
    clerk->Exec(" insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo) values('320102','Q1',1,1) ");
    if (testdb::TestEngine() == engine::EngineKind::Postgres) {
        EXPECT_EQ(Login("2001", "secret-2001"), engine::LoginOutcome::Accepted);
        EXPECT_NO_THROW(accounts.ResetPassword("2001", "another-pass"));
        EXPECT_EQ(Login("2001", "another-pass"), engine::LoginOutcome::Accepted);
        EXPECT_NO_THROW(engine::SetCompensationRule(db.Conn(), {2026, "1", 300, 0.6, 50000}));
    } else {
        try {
            accounts.ResetPassword("2001", "another-pass");
            ADD_FAILURE() << "two writers of one file at once";
        } catch (const EDatabaseError& e) {
            // The busy text is expected in Summary, while Message is printed for whoever reads the
            // failed test.
            EXPECT_EQ(e.Summary(), engine::kDatabaseBusyText) << e.Message();
        }
    }
    clerk->Rollback();
}

TEST_F(AccountsTest, ChangingTheOwnPasswordNeedsTheOldOneAndCountsAsAnAttempt)
{
    AddClerk();
    // A wrong old password is an outcome, as in a login, whereas an unacceptable new one is an
    // exception. The change after these two still succeeds with the old password, so neither
    // attempt altered it.
    EXPECT_EQ(accounts.ChangeOwnPassword("2001", "wrong", "new-secret", "desk-1"), engine::LoginOutcome::Refused);
    EXPECT_THROW(accounts.ChangeOwnPassword("2001", "secret-2001", "2001", "desk-1"), engine::EAccountError);
    EXPECT_EQ(accounts.ChangeOwnPassword("2001", "secret-2001", "new-secret", "desk-1"),
              engine::LoginOutcome::Accepted);
    EXPECT_EQ(Login("2001", "secret-2001"), engine::LoginOutcome::Refused);
    EXPECT_EQ(Login("2001", "new-secret"), engine::LoginOutcome::Accepted);
}

// A version-1 database: the current schema without what version 2 brought, and the h_User that
// the host used to make for itself.
void MakeVersion1(engine::Connection& db)
{
    const bool pg = db.Kind() == engine::EngineKind::Postgres;
    for (const char* table : {"h_User", "h_Role", "h_LoginLock", "h_LoginLog", "h_Secret"})
        db.ExecNative(std::string("DROP TABLE ") + table);
    // The login functions exist on the server engine alone. PostgreSQL tells functions apart by
    // their argument types, so each is dropped with its full signature, which must be kept in step
    // with the schema.
    if (pg)
        for (const char* f : {"mhosp_login_salt(text)", "mhosp_change_password(text, text, text, text, text)",
                              "mhosp_login(text, text, text)", "mhosp_has_users()",
                              "mhosp_add_first_administrator(text, text, text, text, text, text)"})
            db.ExecNative(std::string("DROP FUNCTION ") + f);
    db.ExecNative("create table h_User (UserCode text primary key, UserName text not null, PasswordHash text not null, "
                  "OrgCode text not null, OrgName text not null, AreaCode text not null, RightCode text not null, "
                  "IsBillAll text not null, RightParam text not null)");
    // The hash is a placeholder that no password matches. The row is there so that the upgrade has
    // an old user to clear away.
    db.ExecNative(
        "insert into h_User values ('1001', '王建国', '$argon2id$...', '320101', '城关镇卫生院', '3201', '01', '1', '12345678')");
    // The version is kept in a table on the server and in SQLite's own user_version field in a
    // file.
    db.ExecNative(pg ? "update mhosp_schema set version = 1" : "PRAGMA user_version = 1");
}

TEST_F(AccountsTest, TheVersion2StepBringsAVersion1DatabaseToTheAccounts)
{
    engine::Connection& conn = db.Conn();
    MakeVersion1(conn);
    // The test runs the first step by its position, so it first makes sure that this is the step
    // to version 2.
    ASSERT_EQ(engine::SchemaUpgrades().front().ToVersion, 2);
    // The step's statements and the new version number are committed together, so a failing
    // statement cannot leave a database that claims version 2 with half of its tables.
    conn.Begin();
    for (const std::string& s : engine::SchemaUpgrades().front().Statements(conn.Kind())) conn.ExecNative(s);
    conn.ExecNative(conn.Kind() == engine::EngineKind::Postgres ? "update mhosp_schema set version = 2"
                                                                : "PRAGMA user_version = 2");
    conn.Commit();

    EXPECT_EQ(conn.SchemaVersion(), 2);
    EXPECT_FALSE(accounts.HasUsers()) << "the old table's demo users go";
    // The roles' state of version 14's step (its first statement), which the current logins read.
    for (const engine::UpgradeStep& step : engine::SchemaUpgrades())
        if (step.ToVersion == 14) conn.ExecNative(step.Statements(conn.Kind()).front());
    accounts.AddFirstAdministrator({"admin", "管理员", "320101", {}}, "城关镇卫生院", "admin-pass");
    EXPECT_TRUE(accounts.HasUsers());
    EXPECT_TRUE(accounts.LogIn("admin", "admin-pass", "desk-1").User.Administrator);
    for (int i = 0; i < engine::kFailuresBeforeLock; ++i) Login("admin", "guess");
    EXPECT_EQ(Login("admin", "admin-pass"), engine::LoginOutcome::Locked);
    // The same columns as a database made new.
    TempDir fresh;
    testdb::TTestDatabase made(fresh.File(""));
    // In LIKE an underscore matches any character, so it is escaped to mean itself. PostgreSQL
    // takes the backslash as its escape by default, while SQLite has to be told with an escape
    // clause. Both queries sort by the text they return, so equal schemas agree row by row.
    const std::string columns =
        conn.Kind() == engine::EngineKind::Postgres
            ? "select table_name || '.' || column_name || ' ' || data_type from information_schema.columns "
              "where table_name like 'h\\_%' order by 1"
            : "select m.name || '.' || p.name || ' ' || p.type from sqlite_master m, pragma_table_info(m.name) p "
              "where m.name like 'h\\_%' escape '\\' order by 1";
    const TDataPacket upgraded = conn.QueryNative(columns), current = made.Conn().QueryNative(columns);
    // Must stop the test when it fails, because the loop below reads both results by the same row
    // number.
    ASSERT_EQ(upgraded.RowCount(), current.RowCount());
    for (size_t r = 0; r < current.RowCount(); ++r)
        EXPECT_EQ(upgraded.Cell(r, 0).AsString(), current.Cell(r, 0).AsString());
}

using testdb::OpenAsDesk;

// Adds nothing to the fixture; the separate name lets these tests be selected for the server
// engine alone.
class PgServerDesk : public AccountsTest {};

TEST_F(PgServerDesk, ADeskLogsInThroughTheServerFunctionsButCannotTouchUsersOrRights)
{
    AddClerk();
    // Connects to the same database under the desks' role, while `accounts` and db.Conn() keep
    // working as the owner.
    auto desk = OpenAsDesk(db);
    engine::Accounts deskAccounts(*desk);
    EXPECT_TRUE(deskAccounts.HasUsers());
    const engine::LoginResult login = deskAccounts.LogIn("2001", "secret-2001", "desk-9");
    ASSERT_EQ(login.Outcome, engine::LoginOutcome::Accepted);
    EXPECT_EQ(login.User.RightParam, "1,2");
    EXPECT_EQ(deskAccounts.ChangeOwnPassword("2001", "secret-2001", "new-secret", "desk-9"),
              engine::LoginOutcome::Accepted);
    for (int i = 0; i < engine::kFailuresBeforeLock; ++i) deskAccounts.LogIn("2001", "guess", "desk-9");
    EXPECT_EQ(Login("2001", "new-secret"), engine::LoginOutcome::Locked) << "counted where the owner sees it";

    // PostgreSQL checks privileges on a table before it looks at rows, so these statements are
    // refused even where the role or user they name does not exist in this database.
    const std::vector<std::string> refused{
        // The viewer's rights text lives in their role now, the password as a key hash in h_User.
        "update h_role set RightParam='12345678' where RoleCode='R03'",
        "update h_user set PasswordKey='' where UserCode='1003'",
        "select * from h_User",
        "select * from h_LoginLog",
        "select * from h_Secret",
        "delete from h_LoginLock",
        "insert into r_UserRights values ('2001', 'ADMIN')",
        "update r_RoleItem set IsBillAll = '1'",
        "insert into r_BillCheckList values ('CLERK', '01', '1', '320101', '1')",
    };
    for (const std::string& s : refused) {
        try {
            desk->ExecNative(s);
            ADD_FAILURE() << "the desk ran " << s;
        } catch (const EDatabaseError& e) {
            // The text is checked because any error would raise the same exception type: a
            // misspelled column or a violated key would otherwise pass for a refusal.
            EXPECT_NE(e.Message().find("permission denied"), std::string::npos) << s << ": " << e.Message();
        }
    }
    // What a clerk's work needs: the rights to read, the working tables to write, as far as the
    // session of the login allows (the clerk saves bills, 1, and cancels none, 4).
    EXPECT_EQ(desk->QueryNative("select count(*) from r_BillCheckList").Cell(0, 0).AsInteger(), 1);
    const std::string bill = "insert into o_CbZyZdb(BillCode, BillNo, CheckStatus) values ('320102', 1, '1')";
    EXPECT_THROW(desk->ExecNative(bill), EDatabaseError) << "no session, no writes";
    // Ties the desk's connection to the clerk's login above, whose rights 1 and 2 now decide what
    // it may write. The insert is the same one that was refused just before; the delete would need
    // right 4.
    desk->SetSessionToken(login.User.SessionToken);
    desk->ExecNative(bill);
    EXPECT_THROW(desk->ExecNative("delete from o_CbZyZdb where BillCode = '320102'"), EDatabaseError);

    // The host's 用户管理 at a desk connects as the owner, as the tool does.
    EXPECT_FALSE(engine::OwnerConnection(db.Conn())) << "the owner's own connection serves";
    // Empty when the connection given already is the owner's, so a caller has to test the result
    // and otherwise go on with the connection it has.
    const auto owner = engine::OwnerConnection(*desk);
    ASSERT_TRUE(owner);
    engine::Accounts(*owner).Unlock("2001");
    EXPECT_EQ(deskAccounts.LogIn("2001", "new-secret", "desk-9").Outcome, engine::LoginOutcome::Accepted);
}

}  // namespace

namespace {

// A desk's role has no right to write h_User, so the first administrator is made through a server
// function. That way is open while the table is empty and closes with the first user.
TEST_F(PgServerDesk, TheFirstAdministratorIsMadeFromADeskOnlyWhileNoUserExists)
{
    auto desk = OpenAsDesk(db);
    engine::Accounts deskAccounts(*desk);
    EXPECT_FALSE(deskAccounts.HasUsers());
    deskAccounts.AddFirstAdministrator({"admin", "周明", "320100", {}}, "县合作医疗管理办公室", "first-admin");
    const engine::LoginResult login = deskAccounts.LogIn("admin", "first-admin", "desk-9");
    ASSERT_EQ(login.Outcome, engine::LoginOutcome::Accepted);
    EXPECT_TRUE(login.User.Administrator);
    EXPECT_EQ(login.User.OrgName, "县合作医疗管理办公室");
    EXPECT_THROW(deskAccounts.AddFirstAdministrator({"second", "又一个", "320100", {}}, "", "first-admin"),
                 engine::EAccountError);
    // Counted on the owner's connection, because a desk may not read h_User.
    EXPECT_EQ(Count("select count(*) from h_User"), 1);
}

}  // namespace
