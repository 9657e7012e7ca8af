// "保存制单(&S)": the checks, the bill number, the re-checks of connStyle 1, the transaction.
#include "test_billmaking_common.h"

namespace mt {
namespace {

// Presses the save button of the billing tab and checks the messages, the rows written and the
// calls recorded on the way. A test shows the window, ticks stays by card, often changes the
// database behind the loaded list, and then saves. The expected path is input checks, optional
// re-checks, a transaction that picks the number, counts the stays still free, inserts the bill
// and moves the stays onto it, and last the refresh of the tabs. A refusal or failure on that path
// must leave bills and registrations as they were. Some expectations depend on whether the engine
// is a server or a file.
constexpr const char* kNothingLeft = "当前选择记录均已被制单或退单，没有可制单的记录！";
// For two ticked stays of which one was taken meanwhile: the fixture already has bill 1, so the
// new bill is 2, with one record on it and one left out.
constexpr const char* kOneOfTwoLeftOut =
    "制单成功！\r\n单据号 2，本单共 1 条记录。\r\n另有 1 条打勾记录已被其他用户制单或退单，未作处理。";

class SaveBill : public ::testing::Test {
protected:
    void SetUp() override { InsertStandardFixture(env.Db); }

    // The count comes back as text. The standard fixture holds one bill of series 320101, so "1"
    // there means that nothing was added.
    std::string Bills(const std::string& billCode)
    {
        return env.Db.Scalar(" select count(*) from o_CbZyZdb where BillCode='" + billCode + "'");
    }
    // "BillCode|BillNo" of a registration, "-|-" while it has none.
    std::string BillOf(const std::string& card)
    {
        return RowText(env.Db, " select BillCode,BillNo from o_CbZyBxDj where CoopMedCode='" + card + "'");
    }
    std::string BillRow(const std::string& billCode, int billNo)
    {
        // Str(x,10,2) pads to ten characters, so 100 reads as four blanks and "100.00"; the
        // expected texts have to contain those blanks.
        return RowText(env.Db, " select BillName,convert(varchar(10),WriteDate,126),Str(Fee,10,2),Str(CanFreeFee,10,2),"
                               "CheckFee1,CheckFee,CheckStatus,PrincipalName from o_CbZyZdb where BillCode='" +
                                   billCode + "' and BillNo=" + std::to_string(billNo));
    }
    // The bill's sums equal those over its registrations.
    void ExpectSumsOfItsRegistrations(const std::string& billCode, int billNo)
    {
        const std::string key = " BillCode='" + billCode + "' and BillNo=" + std::to_string(billNo);
        // Both sides go through the same Str(...,12,2), so the two rows can be compared as text
        // without rounding differences. The right side sums what the registrations say now, which
        // catches a stay that was counted but not moved, or moved but not counted.
        EXPECT_EQ(
            RowText(env.Db, " select Str(Fee,12,2),Str(CanFreeFee,12,2) from o_CbZyZdb where" + key),
            RowText(env.Db, " select Str(sum(TotalFee),12,2),Str(sum(CanFreeFee),12,2) from o_CbZyBxDj where" + key));
    }
    void Save() { tab.Click("btnSave"); }
    // Tells whether a transaction was opened since the mark `from`. Tests use it to show that a
    // refusal came before the transaction, not from a rollback inside it.
    bool Began(size_t from)
    {
        for (size_t i = from; i < env.Data->Calls.size(); ++i)
            if (env.Data->Calls[i] == "BeginTran") return true;
        return false;
    }

    // Declared before tab, which is constructed from it.
    TModuleEnv env;
    TBillMaking tab{env};
};

// Series 320109 has no bill in either family, so the search for the greatest number finds nothing
// and numbering has to start at 1.
TEST_F(SaveBill, TheFirstBillOfASeriesIsNumberOne)
{
    env.Func->Params["OrgCode"] = "320109";
    env.Func->Params["OrgName"] = "新卫生院";
    env.Show();
    tab.Tick("C001");
    Save();
    EXPECT_EQ(env.Func->Hints, (std::vector<std::string>{"制单成功！\r\n单据号 1，本单共 1 条记录。"}));
    EXPECT_EQ(BillOf("C001"), "320109|1");
    EXPECT_EQ(BillRow("320109", 1), "新卫生院|" + DateToStr(Date()) + "|    100.00|     80.00|0|0|1|张三");
}

// The greatest number is taken over both families: 57 in the archive beats 12 among the working
// bills, so the new bill is 58. The 90 belongs to series 320102 and must not count, even though
// C101, a stay of that institution, is put on this bill.
TEST_F(SaveBill, NumbersContinueAfterTheGreatestOfArchiveAndWorkingBills)
{
    env.Db.Insert("s_CbZyZdb", {{"BillCode", "320101"}, {"BillNo", 57}, {"CheckStatus", "4"}});
    env.Db.Insert("o_CbZyZdb", {{"BillCode", "320101"}, {"BillNo", 12}, {"CheckStatus", "2"}});
    env.Db.Insert("o_CbZyZdb", {{"BillCode", "320102"}, {"BillNo", 90}, {"CheckStatus", "2"}});
    env.Show();
    tab.Tick("C002");
    tab.Tick("C101");
    Save();
    EXPECT_EQ(BillOf("C002"), "320101|58");
    EXPECT_EQ(BillOf("C101"), "320101|58");
    ExpectSumsOfItsRegistrations("320101", 58);
}

TEST_F(SaveBill, ASavedBillLeavesTheListsAndTheRefreshersRunInOrder)
{
    // The comma operator shows the window first and then copies the calls recorded so far;
    // VisibleTabs derives the expected tabs from them.
    const std::vector<std::string> startup = (env.Show(), env.Data->Calls);
    tab.Tick("C001");
    tab.Tick("C002");
    Save();
    const auto& calls = env.Data->Calls;
    // Refreshes are looked for only after the commit, so the loads made at start-up do not count.
    const size_t commit = IndexOf(calls, "CommitTran");
    EXPECT_EQ(TabsRefreshed(calls, commit), VisibleTabs(startup, {1, 2, 3, 5}));
    // C001 and C002 are on the bill now, which leaves C101 as the one stay that can still be
    // ticked.
    EXPECT_EQ(ColumnTexts(tab.List(), "dxTLUpCoopMedCode"), (std::vector<std::string>{"C101"}));
    EXPECT_EQ(tab.Count(), "");
    EXPECT_EQ(ColumnTexts(env.List("dxTLBxDjDetail"), "dxTLBxDjDetailCoop"), (std::vector<std::string>{"C003"}));
    ExpectSumsOfItsRegistrations("320101", 2);
}

// One refusal by the input checks: Arrange spoils one input after the window is shown, Alert is
// the exact message expected. Name becomes part of the test's name, so it must be unique and made
// of letters, digits or underscores.
struct TInputCase {
    const char* Name;
    std::function<void(TModuleEnv&, TBillMaking&)> Arrange;
    const char* Alert;
    const char* Focus;  // the control that has the focus afterwards, "" when the test does not care
};

// Takes the helpers and the database from SaveBill and adds the parameter; the cases are listed in
// the instantiation below.
class SaveInputChecks : public SaveBill, public ::testing::WithParamInterface<TInputCase> {};

TEST_P(SaveInputChecks, ShowTheirMessageFocusTheFieldAndWriteNothing)
{
    env.Show();
    GetParam().Arrange(env, tab);
    // Marked after Arrange, so that calls caused by ticking or typing are not taken for calls of
    // the save.
    const size_t from = env.Data->Calls.size();
    // Gives the focus a known starting place, as a real click would. A case that expects "btnSave"
    // therefore checks that the focus was not moved.
    env.Find<TControl>("btnSave")->SetFocus();
    Save();
    EXPECT_EQ(env.Func->Alerts, (std::vector<std::string>{GetParam().Alert}));
    if (*GetParam().Focus) {
        EXPECT_EQ(env.Window().ActiveControl(), env.Find<TControl>(GetParam().Focus));
    }
    EXPECT_FALSE(Began(from));
    EXPECT_EQ(Bills("320101"), "1");
    EXPECT_TRUE(env.Func->Hints.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveInputChecks,
    ::testing::Values(
        TInputCase{"NoTick", [](TModuleEnv&, TBillMaking&) {}, "没有要制单的记录，请打勾选择！", "btnSave"},
        TInputCase{"UntickedAgain", [](TModuleEnv&, TBillMaking& t) { t.Tick("C001"), t.Tick("C001"); },
                   "没有要制单的记录，请打勾选择！", ""},
        TInputCase{"BadDate",
                   [](TModuleEnv& e, TBillMaking& t) {
                       t.Tick("C001");
                       e.Find<TdxDateEdit>("dxDEWirte")->TypeText("2024-13-45");
                   },
                   "填表日期有误，请重新输入！", "dxDEWirte"},
        TInputCase{"DateNotYyyyMmDd",
                   [](TModuleEnv& e, TBillMaking& t) {
                       t.Tick("C001");
                       // A real date, but without the leading zeros: the check wants the
                       // yyyy-mm-dd form and not just something that can be read as a date.
                       e.Find<TdxDateEdit>("dxDEWirte")->TypeText("2024-3-9");
                   },
                   "填表日期有误，请重新输入！", "dxDEWirte"},
        TInputCase{"BlankSignature",
                   [](TModuleEnv& e, TBillMaking& t) {
                       t.Tick("C001");
                       e.Find<TEdit>("edtPrincipal")->TypeText("   ");
                   },
                   "责任签名不能为空，请重新输入！", "edtPrincipal"},
        TInputCase{"ControlCharacterInTheSignature",
                   [](TModuleEnv& e, TBillMaking& t) {
                       t.Tick("C001");
                       // The explicit length is needed to get the zero character into the string;
                       // built from the literal alone, it would end before it.
                       e.Find<TEdit>("edtPrincipal")->TypeText(std::string("张\0三", 4));
                   },
                   "责任签名含有控制字符，请重新输入！", "edtPrincipal"},
        TInputCase{"SignatureLongerThanItsColumn",
                   [](TModuleEnv& e, TBillMaking& t) {
                       t.Tick("C001");
                       std::string signature;
                       // One character more than the 50 allowed; the test with exactly 50 further
                       // down holds the other side of the limit.
                       for (int i = 0; i < 51; ++i) signature += "签";
                       e.Find<TEdit>("edtPrincipal")->TypeText(signature);
                   },
                   "责任签名不能超过 50 个字符，请重新输入！", "edtPrincipal"},
        TInputCase{"InstitutionNameLongerThanItsColumn",
                   [](TModuleEnv& e, TBillMaking& t) {
                       t.Tick("C001");
                       // SetText instead of TypeText, because a user cannot type into this box.
                       // 101 characters is one over the limit.
                       e.Find<TEdit>("edtOrgName")->SetText(std::string(101, 'x'));
                   },
                   "制单医疗机构名称不能超过 100 个字符，请重新输入！", "btnSave"},
        TInputCase{"NoInstitution",
                   [](TModuleEnv& e, TBillMaking& t) {
                       t.Tick("C001");
                       // A lone blank has to count as no institution, just as blanks count as no
                       // signature above.
                       e.Find<TEdit>("edtOrgCode")->SetText(" ");
                   },
                   "制单医疗机构不能为空，请重新输入！", "btnSave"},  // the box is disabled: the focus stays
        TInputCase{"DischargedAfterTheFillInDate",
                   [](TModuleEnv& e, TBillMaking& t) {
                       t.Tick("C002");  // discharged 2024-03-10
                       e.Find<TdxDateEdit>("dxDEWirte")->TypeText("2024-03-09");
                   },
                   "制单信息内有出院日期大于填表日期！", "dxDEWirte"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SaveBill, AnEmptyListDoesNothing)
{
    // Without discharge dates no stay qualifies for billing, so the list loads empty.
    env.Db.Exec(" update o_CbZyBxDj set OutDate=null ");
    env.Show();
    const size_t from = env.Data->Calls.size();
    Save();
    EXPECT_TRUE(env.Func->Alerts.empty());
    // Not even the date check may reach the database here. An empty list ends the save silently,
    // whereas a filled list without ticks brings an alert.
    EXPECT_EQ(env.Data->Calls.size(), from);
}

// The limit of the discharge check: C002 left on 2024-03-10, and a fill-in date of the same day is
// allowed, while the day before is refused. Blanks around a signature are kept in the table and in
// the field.
TEST_F(SaveBill, ADischargeOnTheFillInDateItselfPassesAndThePaddedSignatureIsStoredAsTyped)
{
    env.Show();
    tab.Tick("C002");
    env.Find<TdxDateEdit>("dxDEWirte")->TypeText("2024-03-10");
    env.Find<TEdit>("edtPrincipal")->TypeText("  李四 ");
    Save();
    EXPECT_TRUE(env.Func->Alerts.empty());
    EXPECT_EQ(BillRow("320101", 2), "城关镇卫生院|2024-03-10|    250.50|    200.25|0|0|1|  李四 ");
    EXPECT_EQ(env.Find<TEdit>("edtPrincipal")->Text(), "  李四 ") << "the fields keep their values";
}

// Mended: SQLite kept a signature of any length and the server refused it in English.
TEST_F(SaveBill, ASignatureOfFiftyCharactersIsStoredWholeOnEitherEngine)
{
    env.Show();
    tab.Tick("C002");
    std::string signature;
    // 50 characters, although more than 50 bytes, so the limit has to be counted in characters.
    for (int i = 0; i < 50; ++i) signature += "签";
    env.Find<TEdit>("edtPrincipal")->TypeText(signature);
    Save();
    EXPECT_TRUE(env.Func->Alerts.empty());
    EXPECT_EQ(env.Db.Scalar(" select PrincipalName from o_CbZyZdb where BillCode='320101' and BillNo=2 "), signature);
}

// Fails the save at four points inside the transaction, the commit included. Each time the outcome
// must be the same: one alert, a rollback as the last call, no refresh, and the ticks left for
// another try.
TEST_F(SaveBill, AFailingStatementRollsEverythingBackAndKeepsTheTicks)
{
    // From the click: the fill-in date check (OpenSql, CloseSql), the rules' check (the rules and
    // the hits, each OpenSql and CloseSql), BeginTran, the number search (OpenSql 8, CloseSql),
    // the still-unbilled count (2), the insert 12, the update 13, CommitTran 14.
    const std::pair<int, const char*> failing[] = {{8, "OpenSql: select max(BillNo)"},
                                                   {12, "execSql: insert into o_CbZyZdb"},
                                                   {13, "execSql: update o_CbZyBxDj  set BillCode"},
                                                   {14, "CommitTran"}};
    for (const auto& [k, call] : failing) {
        SCOPED_TRACE(call);
        // Every pass gets its own window and database, so that one failure cannot influence the
        // next.
        TModuleEnv local;
        InsertStandardFixture(local.Db);
        TBillMaking t{local};
        local.Show();
        t.Tick("C001");
        t.Tick("C002");
        // FailAt counts from the start of the recording, so the calls made before the click are
        // added to k. With 40 calls recorded, k = 8 would fail call 48. A statement added to the
        // save or its checks shifts these numbers; the call text in the expected alert then
        // reveals it.
        local.Data->FailAt = static_cast<int>(local.Data->Calls.size()) + k;
        const size_t click = local.Data->Calls.size();
        t.Click("btnSave");
        ASSERT_EQ(local.Func->Alerts.size(), 1u);
        // rfind with position 0 is a "starts with" test; the text after the prefix is left open.
        EXPECT_EQ(local.Func->Alerts[0].rfind(
                      "制单失败！\r\nscripted failure of call " + std::to_string(local.Data->FailAt) + ": " + call, 0),
                  0u)
            << local.Func->Alerts[0];
        EXPECT_EQ(local.Data->Calls.back(), "RollbackTran");
        EXPECT_EQ(TabsRefreshed(local.Data->Calls, click), std::vector<int>{}) << "nothing is reloaded";
        EXPECT_EQ(local.Db.Scalar(" select count(*) from o_CbZyZdb "), "1");
        EXPECT_EQ(local.Db.Scalar(" select count(*) from o_CbZyBxDj where BillNo is null "), "4");
        EXPECT_EQ(t.TickOf("C001"), "1");
        EXPECT_EQ(t.TickOf("C002"), "1");
        EXPECT_EQ(t.Count(), "2");
        // The ticked total is still 100.00 + 250.50.
        EXPECT_DOUBLE_EQ(t.Total(), 350.5);
        EXPECT_TRUE(local.Func->Hints.empty());
    }
}

// Without the re-checks: a stay billed by another clerk since the list was loaded stays on
// its bill and is not counted into the new one.
TEST_F(SaveBill, AStayBilledMeanwhileIsNeitherMovedNorCounted)
{
    env.Show();
    tab.Tick("C001");
    tab.Tick("C002");
    // Written past the window, so its list still shows C001 as free and ticked when the save
    // starts.
    env.Db.Exec(" update o_CbZyBxDj set BillCode='320101',BillNo=1 where CoopMedCode='C001' ");
    Save();
    EXPECT_EQ(BillOf("C001"), "320101|1");
    EXPECT_EQ(BillOf("C002"), "320101|2");
    ExpectSumsOfItsRegistrations("320101", 2);
    EXPECT_EQ(env.Func->Hints, (std::vector<std::string>{kOneOfTwoLeftOut}));
}

// Another clerk put a ticked stay back into hospital (its dates cleared, its settlement gone).
TEST_F(SaveBill, AStayPutBackIntoHospitalMeanwhileStaysOffTheBill)
{
    env.Show();
    tab.Tick("C001");
    tab.Tick("C002");
    // The row keeps no bill number, so checking for unbilled stays alone would let it through; the
    // save must look at the discharge again as well.
    env.Db.Exec(" update o_CbZyBxDj set OutDate=null,DayCount=null,JsDate=null where CoopMedCode='C001' ");
    Save();
    EXPECT_EQ(BillOf("C001"), "-|-");
    EXPECT_EQ(BillOf("C002"), "320101|2");
    ExpectSumsOfItsRegistrations("320101", 2);
    EXPECT_EQ(env.Func->Hints, (std::vector<std::string>{kOneOfTwoLeftOut}));
}

TEST_F(SaveBill, ADatabaseHeldByAnotherWriterFailsAsTheSaveWithTheTicksKept)
{
    auto other = env.Db.OpenAnother();
    // Keeps the wait short: the save gives up after 50 ms instead of the usual timeout.
    env.Db.SetBusyTimeout(std::chrono::milliseconds(50));
    env.Show();
    tab.Tick("C001");
    other->Begin();
    Save();
    // Released before the checks, so that the second save below can get through with the same
    // ticks.
    other->Rollback();
    ASSERT_EQ(env.Func->Alerts.size(), 1u);
    EXPECT_EQ(env.Func->Alerts[0].rfind(std::string("制单失败！\r\n") + engine::kDatabaseBusyText, 0), 0u)
        << env.Func->Alerts[0];
    EXPECT_EQ(tab.TickOf("C001"), "1");
    EXPECT_EQ(Bills("320101"), "1");
    Save();
    EXPECT_EQ(BillOf("C001"), "320101|2") << "saved once the other writer is done";
}

// Another institution's clerk inside a change of its own (a write done, not yet committed): on a
// server the save goes on as if it were not there; a save that takes a stay of that institution
// waits for it and is refused busy. A file has one writer at a time: both are refused.
TEST_F(SaveBill, AnOpenChangeOfAnotherInstitutionHoldsUpOnlySavesThatTouchItsStays)
{
    const bool server = testdb::TestEngine() == engine::EngineKind::Postgres;
    auto other = env.Db.OpenAnother();
    env.Db.SetBusyTimeout(std::chrono::milliseconds(50));
    // Collects what the busy notifier is told: true when a wait begins, false when it ends.
    std::vector<bool> told;
    env.Db.SetBusyNotifier([&](bool waiting) { told.push_back(waiting); });
    env.Show();
    // Begun under the scope of institution 320102, which lets a server tell it apart from a save
    // that touches only 320101.
    other->Begin({"org:320102"});
    other->Exec(" update o_CbZyBxDj set PatientName='李一' where CoopMedCode='C101' ");

    tab.Tick("C001");
    Save();
    // C001 belongs to the bill's own institution, so one scope is enough.
    EXPECT_EQ(env.Data->TranScopes.back(), (std::vector<std::string>{"org:320101"}));
    if (server) {
        EXPECT_TRUE(env.Func->Alerts.empty()) << env.Func->Alerts[0];
        EXPECT_TRUE(told.empty()) << "the busy notifier was told";
        EXPECT_EQ(env.Func->Hints, (std::vector<std::string>{"制单成功！\r\n单据号 2，本单共 1 条记录。"}));
        EXPECT_EQ(BillOf("C001"), "320101|2");
        ExpectSumsOfItsRegistrations("320101", 2);
    } else {
        EXPECT_EQ(BillOf("C001"), "-|-");
    }

    env.Func->Alerts.clear();
    told.clear();
    // On a file the first save was refused, so C001 is still ticked and C101 joins it; on a server
    // C101 is the only tick.
    tab.Tick("C101");
    Save();
    // The scopes cover the bill's institution as well as the stay's, so they are the same two on
    // either engine.
    EXPECT_EQ(env.Data->TranScopes.back(), (std::vector<std::string>{"org:320101", "org:320102"}));
    ASSERT_EQ(env.Func->Alerts.size(), 1u);
    EXPECT_EQ(env.Func->Alerts[0].rfind(std::string("制单失败！\r\n") + engine::kDatabaseBusyText, 0), 0u)
        << env.Func->Alerts[0];
    if (server) {
        EXPECT_EQ(told, (std::vector<bool>{true, false}));
    }
    EXPECT_EQ(tab.TickOf("C101"), "1");
    EXPECT_EQ(BillOf("C101"), "-|-");
    // The fixture's bill, plus on a server the one saved above.
    EXPECT_EQ(Bills("320101"), server ? "2" : "1");

    other->Commit();
    Save();
    // A server has already used number 2 for C001, so C101 gets 3. On a file this is the first
    // save to succeed, and it takes number 2.
    EXPECT_EQ(BillOf("C101"), server ? "320101|3" : "320101|2") << "saved once the other clerk is done";
}

// Another writer changes a ticked stay after the save counted it and before the save moves it
// onto the bill. On a server the save fails whole with its own message, the ticks kept; a file
// lets nobody write meanwhile (the other writer is refused busy) and the save goes through.
TEST_F(SaveBill, AStayChangedByAnotherWriterInTheMiddleOfTheSaveFailsItWholeOnAServer)
{
    const bool server = testdb::TestEngine() == engine::EngineKind::Postgres;
    auto other = env.Db.OpenAnother();
    other->SetBusyTimeout(std::chrono::milliseconds(50));
    env.Show();
    tab.Tick("C001");
    bool otherWrote = false;
    env.Data->BeforeCall = [&](const std::string& call) {
        // The insert comes after the count of free stays and before the update that moves them,
        // which is exactly the gap wanted here.
        if (call.rfind("execSql: insert into o_CbZyZdb", 0) != 0) return;
        try {
            other->Exec(" update o_CbZyBxDj set TotalFee=99 where CoopMedCode='C001' ");
            // Reached only if the write went through. On a file it throws busy, which is swallowed
            // so that the save itself can go on.
            otherWrote = true;
        } catch (const EDatabaseError&) {
        }
    };
    Save();
    // The hook refers to local variables of this test and must not outlive them.
    env.Data->BeforeCall = nullptr;
    EXPECT_EQ(otherWrote, server);
    if (server) {
        ASSERT_EQ(env.Func->Alerts.size(), 1u);
        EXPECT_EQ(env.Func->Alerts[0].rfind(std::string("制单失败！\r\n") + engine::kConcurrentChangeText, 0), 0u)
            << env.Func->Alerts[0];
        EXPECT_EQ(BillOf("C001"), "-|-");
        EXPECT_EQ(Bills("320101"), "1");
        EXPECT_EQ(tab.TickOf("C001"), "1");
    } else {
        EXPECT_TRUE(env.Func->Alerts.empty());
        EXPECT_EQ(BillOf("C001"), "320101|2");
        ExpectSumsOfItsRegistrations("320101", 2);
    }
}

TEST_F(SaveBill, TheGreatestBillNumberHasNoSuccessor)
{
    // The largest 64-bit number, so adding 1 would overflow. It sits in the archive, which the
    // number search also covers.
    env.Db.Insert("s_CbZyZdb", {{"BillCode", "320101"}, {"BillNo", std::numeric_limits<int64_t>::max()}});
    env.Show();
    tab.Tick("C001");
    Save();
    EXPECT_EQ(env.Func->Alerts,
              (std::vector<std::string>{"制单失败！\r\n单据号已达最大值 9223372036854775807，不能再编号！"}));
    EXPECT_EQ(BillOf("C001"), "-|-");
}

TEST_F(SaveBill, WhenEveryTickedStayWasBilledMeanwhileNothingIsWritten)
{
    env.Show();
    tab.Tick("C001");
    env.Db.Exec(" update o_CbZyBxDj set BillCode='320101',BillNo=1 where CoopMedCode='C001' ");
    Save();
    EXPECT_EQ(env.Func->Alerts, (std::vector<std::string>{std::string("制单失败！\r\n") + kNothingLeft}));
    // The loss is noticed only inside the transaction, by the count of free stays, so it has to be
    // rolled back.
    EXPECT_EQ(env.Data->Calls.back(), "RollbackTran");
    EXPECT_EQ(Bills("320101"), "1");
    EXPECT_EQ(BillOf("C001"), "320101|1");
}

TEST_F(SaveBill, AKeyThatIsNoWholeNumberIsRefusedBeforeAnyStatement)
{
    env.Show();
    tab.Tick("C001");
    // Overwrites the visit number in the list row only, leaving the database as it was. The save
    // builds its conditions from such row values and must refuse one that is not a whole number.
    tab.Row("C001")->SetValues(ColumnOf(tab.List(), "dxTLUpDiagNo"), "1);delete from o_CbZyZdb;--");
    const size_t click = env.Data->Calls.size();
    Save();
    EXPECT_EQ(env.Ui.Errors,
              (std::vector<std::string>{"就医次序“1);delete from o_CbZyZdb;--”不是整数，不能用于查询！"}));
    // No call was added after the click, so the refusal comes even before the fill-in date check.
    EXPECT_EQ(env.Data->Calls.size(), click);
    EXPECT_EQ(Bills("320101"), "1");
}

// The same save with connStyle 1, where the ticked stays are looked up again before the
// transaction and the user is asked about those that changed. Each test starts with C001, C002 and
// C101 ticked and then changes some of them in the database.
class SaveWithRechecks : public SaveBill {
protected:
    void SetUp() override
    {
        SaveBill::SetUp();
        env.WriteConnStyle("1");
        startup = (env.Show(), env.Data->Calls);
        // C002 ticked in the middle, so that the rest is not simply the first rows.
        tab.Tick("C001");
        tab.Tick("C002");
        tab.Tick("C101");
    }
    std::vector<std::string> startup;
};

TEST_F(SaveWithRechecks, YesMakesTheBillOfTheRestWhenAStayWasBilledMeanwhile)
{
    env.Db.Exec(" update o_CbZyBxDj set BillCode='320101',BillNo=1 where CoopMedCode='C002' ");
    // The reply handed to the question box; it has to be in place before the save asks.
    env.Ui.Answers = {IDYES};
    Save();
    // One box only: the stays that remain are still discharged, so the second re-check has nothing
    // to ask.
    ASSERT_EQ(env.Ui.Boxes.size(), 1u);
    EXPECT_EQ(env.Ui.Boxes[0].Text, "当前选择记录有已被制单信息！\r\nC002   王二\r\n是否继续？");
    EXPECT_EQ(env.Ui.Boxes[0].Caption, "提示");
    EXPECT_EQ(env.Ui.Boxes[0].Flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(BillOf("C001"), "320101|2");
    EXPECT_EQ(BillOf("C101"), "320101|2");
    EXPECT_EQ(BillOf("C002"), "320101|1");
    ExpectSumsOfItsRegistrations("320101", 2);
}

TEST_F(SaveWithRechecks, NoReloadsTheFourTabsAndWritesNothing)
{
    env.Db.Exec(" update o_CbZyBxDj set BillCode='320101',BillNo=1 where CoopMedCode='C002' ");
    env.Ui.Answers = {IDNO};
    const size_t click = env.Data->Calls.size();
    Save();
    EXPECT_FALSE(Began(click));
    // The first calls after the click belong to the checks, so refreshes are looked for past them.
    EXPECT_EQ(TabsRefreshed(env.Data->Calls, click + 2), VisibleTabs(startup, {1, 2, 3, 5}));
    EXPECT_EQ(Bills("320101"), "1");
    EXPECT_EQ(tab.Count(), "");
}

TEST_F(SaveWithRechecks, AnUndoneDischargeIsAskedAboutAndNoReloadsTabsOneAndTwo)
{
    env.Db.Exec(" update o_CbZyBxDj set OutDate=null where CoopMedCode='C101' ");
    env.Ui.Answers = {IDNO};
    const size_t click = env.Data->Calls.size();
    Save();
    ASSERT_EQ(env.Ui.Boxes.size(), 1u);
    EXPECT_EQ(env.Ui.Boxes[0].Text, "当前选择记录有已被退单信息！\r\nC101   李一\r\n是否继续？");
    EXPECT_FALSE(Began(click));
    // Two more calls are skipped than for a billed stay, because the question about undone
    // discharges comes second. It also reloads fewer tabs.
    EXPECT_EQ(TabsRefreshed(env.Data->Calls, click + 4), (std::vector<int>{1, 2}));
}

TEST_F(SaveWithRechecks, WhenYesLeavesNoStayNothingIsWrittenAndTheUserIsTold)
{
    // All three ticked stays are taken, so Yes continues with an empty rest.
    env.Db.Exec(" update o_CbZyBxDj set BillCode='320101',BillNo=1 where CoopMedCode in ('C001','C002','C101') ");
    env.Ui.Answers = {IDYES};
    const size_t click = env.Data->Calls.size();
    Save();
    EXPECT_EQ(env.Ui.Boxes.size(), 1u) << "the second re-check has nothing left to look at";
    // The bare text, without the "制单失败！" heading it has when the same loss is found inside the
    // transaction: here none was begun.
    EXPECT_EQ(env.Func->Alerts, (std::vector<std::string>{kNothingLeft}));
    EXPECT_FALSE(Began(click));
    EXPECT_EQ(Bills("320101"), "1");
}

}  // namespace
}  // namespace mt
