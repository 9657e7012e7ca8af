// Races of the review: the reviewer's window holds a bill as it was loaded while another
// connection (a second reviewer, the clinic, the archive) moves it on. Whatever the reviewer
// then does re-checks the bill inside its transaction, writes nothing and says why.
#include "ReviewTestSupport.h"

#include <chrono>
#include <functional>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

namespace rt {
namespace {

// What the other side does on its own connection, with the statements its window sends.
struct TOtherSide {
    const char* Name;
    const char* User;
    std::function<void(engine::Connection&)> Act;
    const char* Refusal;  // what the reviewer is told
};

void Pass(engine::Connection& c, int billNo, const char* to)
{
    c.Exec(std::string(" update o_CbZyZdb set CheckStatus='") + to +
           "' where BillCode='320101' and BillNo=" + std::to_string(billNo));
}

// The clinic's add dialog and re-submit of a returned bill: one more stay, new sums, status "2".
void AddStayAndResubmit(engine::Connection& c)
{
    c.Exec(" update o_CbZyZdb set CheckStatus='9' where BillNo=1 ");
    c.Exec(" insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,TotalFee,CanFreeFee,OutDate) "
           " values('320101','K19',1,1,40,30,'2024-03-08') ");
    c.Exec(" update o_CbZyBxDj  set BillCode ='320101',BillNo=1 where (OrgCode='320101' and CoopMedCode='K19' and"
           " IDNo=1 and DiagNo=1) and BillNo is null and OutDate is not null ");
    c.Exec(" update o_CbZyZdb set o_CbZyZdb.Fee=a.TotalFee,o_CbZyZdb.CanFreeFee=a.CanFreeFee  from      ( select"
           " sum(TotalFee) as TotalFee,sum(CanFreeFee) as CanFreeFee        from o_CbZyBxDj a        where"
           " a.BillCode='320101' and a.BillNo=1) a where o_CbZyZdb.BillCode='320101' and o_CbZyZdb.BillNo=1");
    c.Exec(" update o_cbzyzdb    set CheckStatus='2'  where BillCode='320101'   and BillNo=1");
}

// The clinic cancels the returned bill: its stays leave it, the bill row goes.
void ReturnAndCancel(engine::Connection& c)
{
    c.Exec(" update o_CbZyZdb set CheckStatus='9' where BillNo=1 ");
    c.Exec(" update o_CbZyBxDj set BillCode = null,BillNo = null  where BillCode='320101' and BillNo=1");
    c.Exec(" delete from o_CbZyZdb  where BillCode='320101'   and BillNo=1");
}

const TOtherSide kOthers[] = {
    {"AnotherFirstReviewerPasses", "2003", [](engine::Connection& c) { Pass(c, 1, "3"); }, "该单据现在状态为:一级审核"},
    {"AnotherReviewerReturns", "2003", [](engine::Connection& c) { Pass(c, 1, "9"); }, "该单据现在状态为:退单"},
    {"TheClinicAddsAStayAndResubmits", "1001", AddStayAndResubmit, "该单据已被其他用户修改，请重新查看后再审核！"},
    {"TheClinicCancelsTheReturnedBill", "1001", ReturnAndCancel, "该单据现在状态为:取消"},
};

class ReviewRace : public ::testing::TestWithParam<TOtherSide> {
protected:
    TReviewEnv env;
    std::shared_ptr<engine::Connection> other;

    void SetUp() override
    {
        env.Db.AddInstitution("320101", "城关镇卫生院");
        AddBillWithItems(env.Db, 1, "2");
        env.Show();
        env.FocusFirstItemOf(1);
        other = env.AnotherDesk(GetParam().User);
        GetParam().Act(*other);
    }

    std::string Snapshot()
    {
        return env.Db.Scalar(" select count(*) from o_CbZyZdb ") + "|" +
               env.Db.Scalar(" select isnull(sum(KnockOffFee1),0) from o_CbZyBxDjZb ") + "|" +
               env.Db.Scalar(" select count(*) from o_CbZyBxDj where CheckerCode1 is not null ") + "|" +
               env.Db.Scalar(" select count(*) from o_CbZyZdbEvent ");
    }

    void ExpectRefused(const std::function<void()>& act)
    {
        const std::string before = Snapshot();
        act();
        ASSERT_FALSE(env.Func->Alerts.empty());
        EXPECT_EQ(env.Func->Alerts.back(), GetParam().Refusal);
        EXPECT_EQ(Snapshot(), before);
        ExpectReviewInvariants(env.Db);
        ExpectOnlyLifeCycleSteps(env.Db);
    }
};

TEST_P(ReviewRace, AStrikeOffOfTheBillAsLoadedIsRefused)
{
    ExpectRefused([&] { env.StrikeOff(10, "超量用药"); });
}

TEST_P(ReviewRace, PassingTheBillAsLoadedIsRefused)
{
    env.Ui.Answers = {IDYES};
    ExpectRefused([&] { env.Click("btnPass"); });
}

TEST_P(ReviewRace, ReturningTheBillAsLoadedIsRefused)
{
    env.AnswerReturn("材料不全");
    ExpectRefused([&] { env.Click("btnReturn"); });
}

INSTANTIATE_TEST_SUITE_P(Others, ReviewRace, ::testing::ValuesIn(kOthers),
                         [](const auto& info) { return std::string(info.param.Name); });

// Another reviewer's strike-off on their own connection, with the statements the window sends.
void StrikeOffElsewhere(engine::Connection& c, const std::string& card, int feeNo, const std::string& amount,
                        const std::string& reason)
{
    const std::string item = " where OrgCode='320101' and CoopMedCode='" + card +
                             "' and IDNo=1 and DiagNo=1 and FeeNo=" + std::to_string(feeNo);
    c.Exec(" delete from o_CbZyBxDjZbReason " + item + " and CheckLevel=1");
    c.Exec(" insert into o_CbZyBxDjZbReason(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,CheckLevel,Reason,UserCode,EventTime)"
           " values('320101','" +
           card + "',1,1," + std::to_string(feeNo) + ",1,'" + reason + "','2003','2024-03-11 09:00:00')");
    c.Exec(" update o_CbZyBxDjZb set KnockOffFee1=" + amount + item);
}

std::string BillAmounts(TReviewEnv& env)
{
    return env.Db.Scalar(" select CheckStatus+Str(CheckFee1,15,2) from o_CbZyZdb where BillNo=1 ");
}

// The pass approves what the reviewer was shown: a strike-off another reviewer made since, on
// any stay of the bill, refuses it; shown afresh, the bill passes with it.
// The first reviewer's window on bill 1, its first item focused.
struct StrikeOffRace : ::testing::Test {
    TReviewEnv env;
    void SetUp() override
    {
        env.Db.AddInstitution("320101", "城关镇卫生院");
        AddBillWithItems(env.Db, 1, "2");
        env.Show();
        env.FocusFirstItemOf(1);
    }
};

TEST_F(StrikeOffRace, APassRefusesAStrikeOffMadeAfterTheBillWasShown)
{
    StrikeOffElsewhere(*env.AnotherDesk("2003"), "K12", 1, "50.00", "A的理由");
    env.Ui.Answers = {IDYES};
    env.Click("btnPass");
    ASSERT_FALSE(env.Func->Alerts.empty());
    EXPECT_EQ(env.Func->Alerts.back(), "该单据已被其他用户修改，请重新查看后再审核！");
    EXPECT_EQ(BillAmounts(env), "2           0.00");
    EXPECT_EQ(Story(env.Db, 1).back(), "剔除 2>2 2003 K12 1#1 50.00 A的理由");

    env.FocusBill("dxTLCheckOrg", 1);
    EXPECT_DOUBLE_EQ(env.Find<TdxCurrencyEdit>("dxCECheckOff")->Value(), 50);
    env.Ui.Answers = {IDYES};
    env.Click("btnPass");
    EXPECT_EQ(env.Func->Hints.back(), "审核成功！");
    EXPECT_EQ(BillAmounts(env), "3          80.00");
    ExpectReviewInvariants(env.Db);
    ExpectOnlyLifeCycleSteps(env.Db);
}

// A strike-off from a view older than another reviewer's of the same item replaces nothing: the
// item keeps that amount and reason and the window shows them; struck again from there, it goes.
// Each strike-off is an event of the bill.
TEST_F(StrikeOffRace, AStaleStrikeOffOfAnItemAnotherReviewerStruckIsRefused)
{
    StrikeOffElsewhere(*env.AnotherDesk("2003"), "K11", 1, "50.00", "A的理由");
    env.StrikeOff(20, "B的理由");
    ASSERT_FALSE(env.Func->Alerts.empty());
    EXPECT_EQ(env.Func->Alerts.back(), "该项目的剔除金额已被其他用户修改，请重新查看后再剔除！");
    const auto item = [&] {
        return env.Db.Scalar(" select Str(z.KnockOffFee1,15,2)+' '+r.Reason from o_CbZyBxDjZb z, o_CbZyBxDjZbReason r"
                             " where z.CoopMedCode='K11' and z.FeeNo=1 and r.CoopMedCode=z.CoopMedCode and"
                             " r.FeeNo=z.FeeNo and r.CheckLevel=1 ");
    };
    EXPECT_EQ(item(), "          50.00 A的理由");
    EXPECT_DOUBLE_EQ(env.Find<TdxCurrencyEdit>("dxCEKnockOff")->Value(), 50);  // what the item holds now
    EXPECT_EQ(env.Find<TEdit>("edtReason")->Text(), "A的理由");

    env.StrikeOff(20, "B的理由");
    EXPECT_EQ(env.Func->Hints.back(), "剔除成功！");
    EXPECT_EQ(item(), "          20.00 B的理由");
    EXPECT_EQ(Story(env.Db, 1), (std::vector<std::string>{"制单 >2 2001", "剔除 2>2 2003 K11 1#1 50.00 A的理由",
                                                          "剔除 2>2 2001 K11 1#1 20.00 B的理由"}));
    env.StrikeOff(0, "");  // put back: an event without a reason
    EXPECT_EQ(Story(env.Db, 1).back(), "剔除 2>2 2001 K11 1#1 0.00");
}

// The clinic's batch submit while the reviewer's return of the same bill is on its way: one of
// the two wins and the story has no step outside the life cycle.
TEST(ReviewRaceStory, AReturnAndTheClinicsResubmitTellTheWholeStory)
{
    TReviewEnv env;
    env.Db.AddInstitution("320101", "城关镇卫生院");
    AddBillWithItems(env.Db, 1, "2");
    env.Show();
    env.FocusBill("dxTLCheckOrg", 1);
    env.AnswerReturn("发票不全");
    env.Click("btnReturn");
    auto clinic = env.AnotherDesk("1001");
    AddStayAndResubmit(*clinic);  // re-submitted with one more stay
    env.Find<TButton>("btnCheckExit")->Click();
    env.Show();
    EXPECT_EQ(env.QueueBills(), std::vector<std::string>{"320101/1"});  // back in the queue
    env.FocusBill("dxTLCheckOrg", 1);
    EXPECT_EQ(env.Find<TEdit>("edtCheckNum")->Text(), "3");
    env.Ui.Answers = {IDYES};
    env.Click("btnPass");
    EXPECT_EQ(env.Db.Scalar(" select CheckStatus+Str(CheckFee1,15,2) from o_CbZyZdb where BillNo=1 "),
              "3         160.00");
    const std::vector<std::string> story = Story(env.Db, 1);
    EXPECT_EQ(story, (std::vector<std::string>{"制单 >2 2001", "退单 2>9 2001 发票不全", "添加 9>9 1001 K19",
                                               "上报 9>2 1001", "审核 2>3 2001"}));
    ExpectReviewInvariants(env.Db);
    ExpectOnlyLifeCycleSteps(env.Db);
}

// A clinic's change left open holds up the review of a bill only when it is of the bill's own
// institution, on a server; a file has one writer at a time, so there it holds up both.
TEST(ReviewScopes, APassWaitsOnlyForAnOpenChangeOfTheBillsInstitution)
{
    const bool server = testdb::TestEngine() == engine::EngineKind::Postgres;
    TReviewEnv env;
    env.Db.AddInstitution("320101", "城关镇卫生院");
    AddBillWithItems(env.Db, 1, "2");
    AddBillWithItems(env.Db, 2, "2");
    env.Db.SetBusyTimeout(std::chrono::milliseconds(50));
    env.Show();
    auto clinic = env.Db.OpenAnother();
    const auto openChangeOf = [&](const std::string& org) {
        clinic->Begin({"org:" + org});
        clinic->Exec(" insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,TotalFee,CanFreeFee,OutDate) values(" +
                     QuotedStr(org) + ",'Q1',1,1,40,30,'2024-03-08') ");
    };
    const auto pass = [&](int billNo) {
        env.Func->Alerts.clear();
        env.FocusBill("dxTLCheckOrg", billNo);
        env.Ui.Answers = {IDYES};
        env.Click("btnPass");
        return env.Db.Scalar(" select CheckStatus from o_CbZyZdb where BillNo=" + std::to_string(billNo));
    };
    const std::string busy = std::string("审核失败！\r\n") + engine::kDatabaseBusyText;

    openChangeOf("320102");
    EXPECT_EQ(pass(1), server ? "3" : "2");
    if (server)
        EXPECT_TRUE(env.Func->Alerts.empty()) << env.Func->Alerts[0];
    else
        EXPECT_EQ(env.Func->Alerts.at(0).rfind(busy, 0), 0u) << env.Func->Alerts.at(0);
    clinic->Commit();

    openChangeOf("320101");
    EXPECT_EQ(pass(2), "2");
    ASSERT_EQ(env.Func->Alerts.size(), 1u);
    EXPECT_EQ(env.Func->Alerts[0].rfind(busy, 0), 0u) << env.Func->Alerts[0];
    clinic->Rollback();
    ExpectReviewInvariants(env.Db);
}

// The archive against a reviewer: a bill that another desk passed and archived is gone from the
// working tables when the second reviewer strikes off or passes it; an archive window whose
// bill another desk archived first leaves that one out and archives the rest.
TEST(ArchiveRace, AReviewerOfABillArchivedMeanwhileIsToldSo)
{
    TReviewEnv env("2002", "12,13,14");
    env.Db.AddInstitution("320101", "城关镇卫生院");
    AddBillWithItems(env.Db, 2, "3");
    env.Show();
    env.FocusFirstItemOf(2);
    auto other = env.AnotherDesk("2004");
    Pass(*other, 2, "4");
    other->Exec(" insert into s_CbZyZdb select * from o_CbZyZdb where BillNo=2 ");
    other->Exec(" delete from o_CbZyZdb where BillNo=2 ");
    env.StrikeOff(10, "超量用药");
    EXPECT_EQ(env.Func->Alerts.back(), "该单据现在状态为:归档");
    EXPECT_EQ(env.Db.Scalar(" select isnull(sum(KnockOffFee),0) from o_CbZyBxDjZb "), "0");
    EXPECT_EQ(Story(env.Db, 2).back(), "归档 4>4 2004");
}

TEST(ArchiveRace, ABillArchivedByAnotherDeskFirstIsLeftOutAndTheRestGo)
{
    TReviewEnv env("2002", "12,13,14");
    env.Db.AddInstitution("320101", "城关镇卫生院");
    AddBillWithItems(env.Db, 3, "4");
    AddBillWithItems(env.Db, 4, "4");
    env.Show();
    env.Find<TPageControl>("PageControl1")->SelectPage(env.Find<TTabSheet>("tbArchive"));
    TdxTreeList* bills = env.List("dxTLArchiveBill");
    ASSERT_EQ(bills->Count(), 2);  // the series node lists both
    bills->ToggleCheck(bills->Items(0), 0);
    bills->ToggleCheck(bills->Items(1), 0);
    auto other = env.AnotherDesk("2004");
    other->Exec(" insert into s_CbZyBxDj select * from o_CbZyBxDj where BillNo=3 ");
    other->Exec(" delete from o_CbZyBxDj where BillNo=3 ");
    other->Exec(" insert into s_CbZyZdb select * from o_CbZyZdb where BillNo=3 ");
    other->Exec(" delete from o_CbZyZdb where BillNo=3 ");
    env.Ui.Answers = {IDYES};
    env.Click("btnArchive");
    EXPECT_EQ(env.Func->Hints.back(), "归档成功！共归档 1 张单据。\r\n未归档：320101/3 现在状态为:归档；");
    EXPECT_EQ(env.Db.Scalar(" select count(*) from s_CbZyZdb "), "2");
    EXPECT_EQ(env.Db.Scalar(" select count(*) from o_CbZyZdb "), "0");
    EXPECT_EQ(Story(env.Db, 4).back(), "归档 4>4 2002");
    ExpectOnlyLifeCycleSteps(env.Db);
}

}  // namespace
}  // namespace rt
