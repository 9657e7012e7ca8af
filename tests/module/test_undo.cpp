// "退单(&B)": ticked stays go back into hospital, in one transaction.
#include "test_billmaking_common.h"

namespace mt {
namespace {

// Writes one row to o_CbZyJsb and two to o_CbZyJsMxb, one per fee type, all under the same key. A
// stay with its settlement intact therefore reads "1+2" in SettlementRows.
void AddSettlement(TFixtureDb& db, const std::string& orgCode, const std::string& card)
{
    const std::map<std::string, Variant> key{{"OrgCode", orgCode}, {"CoopMedCode", card}, {"IDNo", 1}, {"DiagNo", 1}};
    auto row = key;
    row.insert({{"Fee", 100.0}, {"CanFreeFee", 80.0}, {"FreeFee", 50.0}});
    db.Insert("o_CbZyJsb", row);
    for (const char* feeType : {"01", "02"}) {
        // A fresh copy for each fee type, so that the shared row stays without a FeeTypeCode.
        auto amounts = row;
        amounts["FeeTypeCode"] = feeType;
        db.Insert("o_CbZyJsMxb", amounts);
    }
}

class UndoDischarge : public ::testing::Test {
protected:
    void SetUp() override
    {
        InsertStandardFixture(env.Db);
        env.Db.Exec(" update o_CbZyBxDj set JsDate='2024-03-11' ");
        AddSettlement(env.Db, "320101", "C001");
        AddSettlement(env.Db, "320101", "C002");  // C101 has none
        AddSettlement(env.Db, "320101", "C004");  // on bill 1, never ticked
        startup = (env.Show(), env.Data->Calls);
    }
    void TickAll() { env.Find<TMenuItem>("mCheck")->Click(); }
    std::string Discharge(const std::string& card)
    {
        return RowText(env.Db, " select convert(varchar(10),OutDate,126),DayCount,convert(varchar(10),JsDate,126)"
                               " from o_CbZyBxDj where CoopMedCode='" +
                                   card + "'");
    }
    std::string SettlementRows(const std::string& card)
    {
        return env.Db.Scalar(" select count(*) from o_CbZyJsb where CoopMedCode='" + card + "'") + "+" +
               env.Db.Scalar(" select count(*) from o_CbZyJsMxb where CoopMedCode='" + card + "'");
    }

    // The tab is built from env, and members are initialised in the order of declaration, so env
    // has to come first.
    TModuleEnv env;
    TBillMaking tab{env};
    std::vector<std::string> startup;
};

TEST_F(UndoDischarge, ThreeTickedRowsGiveACountAndNineStatementsInOneTransaction)
{
    TickAll();
    const std::vector<std::string> cards = ColumnTexts(tab.List(), "dxTLUpCoopMedCode");
    env.Ui.Answers = {IDYES};
    const size_t click = env.Data->Calls.size();
    tab.Click("btnBack");
    ASSERT_EQ(env.Ui.Boxes.size(), 1u);
    EXPECT_EQ(env.Ui.Boxes[0].Text, "您确认要退回所有打勾的记录吗？");
    EXPECT_EQ(env.Ui.Boxes[0].Caption, "确认");
    EXPECT_EQ(env.Ui.Boxes[0].Flags, MB_YESNO | MB_ICONQUESTION);

    const std::vector<std::string> calls(env.Data->Calls.begin() + click, env.Data->Calls.end());
    ASSERT_GE(calls.size(), 13u);
    EXPECT_EQ(calls[0], "BeginTran");
    EXPECT_EQ(calls[1].rfind("OpenSql: select count(*) as Cnt from o_CbZyBxDj where ", 0), 0u) << calls[1];
    EXPECT_EQ(calls[12], "CommitTran");
    for (int row = 0; row < 3; ++row) {
        const std::string card = "CoopMedCode='" + cards[row] + "'";
        const std::string& update = calls[3 + 3 * row];
        const std::string& amounts = calls[4 + 3 * row];
        const std::string& settlement = calls[5 + 3 * row];
        EXPECT_EQ(
            update.rfind("execSql: update o_cbzybxdj  set OutDate=null,DayCount=null,JsDate=null  where OrgCode=", 0),
            0u);
        EXPECT_EQ(amounts.rfind("execSql: delete from o_CbZyJsMxb  where " + card, 0), 0u) << amounts;
        EXPECT_EQ(settlement.rfind("execSql: delete from o_CbZyJsb  where OrgCode=", 0), 0u);
        for (const std::string* s : {&update, &amounts, &settlement}) EXPECT_NE(s->find(card), std::string::npos);
    }
    EXPECT_EQ(TabsRefreshed(env.Data->Calls, click + 13), (std::vector<int>{2, 1}));
    EXPECT_EQ(env.Func->Hints, (std::vector<std::string>{"退单成功！\r\n共退回 3 条记录。"}));

    for (const char* card : {"C001", "C002", "C101"}) {
        EXPECT_EQ(Discharge(card), "-|-|-") << card;
        EXPECT_EQ(SettlementRows(card), "0+0") << card;
    }
    EXPECT_EQ(SettlementRows("C004"), "1+2");
    EXPECT_EQ(tab.List()->Count(), 0);
    EXPECT_EQ(tab.Count(), "");
    EXPECT_EQ(env.List("dxTLBxDjDetail")->Count(), 3) << "tab 1 shows the stays in hospital again";
}

// The call count does not move at all, so the question comes before the transaction is opened. The
// tick stays and the user can try again.
TEST_F(UndoDischarge, NoAtTheQuestionWritesNothing)
{
    tab.Tick("C001");
    env.Ui.Answers = {IDNO};
    const size_t click = env.Data->Calls.size();
    tab.Click("btnBack");
    EXPECT_EQ(env.Data->Calls.size(), click);
    EXPECT_EQ(Discharge("C001"), "2024-03-08|7|2024-03-11");
    EXPECT_EQ(tab.TickOf("C001"), "1");
}

// The check for ticks comes before the question, so no box appears.
TEST_F(UndoDischarge, NoTickIsRefused)
{
    tab.Click("btnBack");
    EXPECT_EQ(env.Func->Alerts, (std::vector<std::string>{"没有要退单的记录，请打勾选择！"}));
    EXPECT_TRUE(env.Ui.Boxes.empty());
}

TEST_F(UndoDischarge, AFailureRollsBackEveryRowAndKeepsTheTicks)
{
    TickAll();
    env.Ui.Answers = {IDYES};
    const size_t click = env.Data->Calls.size();
    // BeginTran, the count (OpenSql, CloseSql), row 1's three, row 2's update, then its delete.
    env.Data->FailAt = static_cast<int>(click) + 8;
    tab.Click("btnBack");
    ASSERT_EQ(env.Func->Alerts.size(), 1u);
    EXPECT_EQ(env.Func->Alerts[0].rfind("退单失败！\r\nscripted failure of call", 0), 0u) << env.Func->Alerts[0];
    EXPECT_EQ(env.Data->Calls.back(), "RollbackTran");
    // By the time of the failure C001 or another first row was fully written and the second row
    // updated, so unchanged discharges and settlements prove that the rollback undid finished rows
    // too.
    for (const char* card : {"C001", "C002"}) {
        EXPECT_NE(Discharge(card), "-|-|-") << card;
        EXPECT_EQ(SettlementRows(card), "1+2") << card;
    }
    EXPECT_EQ(tab.Count(), "3");
    EXPECT_EQ(tab.TickOf("C002"), "1");
    EXPECT_TRUE(env.Func->Hints.empty());
}

// The bill is written after the ticks, so the tab still shows C001 as free. The undo has to look
// at the database again: C001 is skipped with its settlement untouched, C002 goes through, and the
// message counts both. A skipped row does not make the whole action fail.
TEST_F(UndoDischarge, AStayPutOnABillMeanwhileKeepsItsDischargeAndSettlement)
{
    tab.Tick("C001");
    tab.Tick("C002");
    env.Db.Exec(" update o_CbZyBxDj set BillCode='320101',BillNo=1 where CoopMedCode='C001' ");
    env.Ui.Answers = {IDYES};
    tab.Click("btnBack");
    EXPECT_EQ(Discharge("C001"), "2024-03-08|7|2024-03-11");
    EXPECT_EQ(SettlementRows("C001"), "1+2");
    EXPECT_EQ(Discharge("C002"), "-|-|-");
    EXPECT_EQ(SettlementRows("C002"), "0+0");
    EXPECT_EQ(env.Func->Hints, (std::vector<std::string>{"退单成功！\r\n共退回 1 条记录。\r\n"
                                                         "另有 1 条打勾记录已被其他用户制单或退单，未作处理。"}));
}

}  // namespace
}  // namespace mt
