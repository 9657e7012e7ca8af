// The reviewer's window: the queue of the level, amounts struck off with reasons, passing and
// returning bills, and the archive; what the reviewer sees and what the database holds.
#include "ReviewTestSupport.h"

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

namespace rt {
namespace {

TdxCurrencyEdit* Find(TReviewEnv& env, const std::string& name) { return env.Find<TdxCurrencyEdit>(name); }

std::string Scalar(TReviewEnv& env, const std::string& sql) { return env.Db.Scalar(sql); }

// Str pads to 15 characters with two decimals, so callers compare right-aligned text: 10 reads as
// ten spaces and then 10.00. The default column holds the first review's amount; KnockOffFee,
// passed by name, holds the second's.
std::string KnockOff(TReviewEnv& env, const std::string& card, int feeNo, const char* column = "KnockOffFee1")
{
    return Scalar(env, std::string(" select Str(") + column + ",15,2) from o_CbZyBxDjZb where CoopMedCode='" + card +
                           "' and FeeNo=" + std::to_string(feeNo));
}

// Gives each test one bill waiting for the first review (status 2) and one that has already passed
// it (status 3). The window is not opened here, so a test can still add data before calling Show.
struct TReviewFixture : ::testing::Test {
    TReviewEnv env;
    void SetUp() override
    {
        env.Db.AddInstitution("320101", "城关镇卫生院");
        AddBillWithItems(env.Db, 1, "2");
        AddBillWithItems(env.Db, 2, "3");
    }
};

TEST_F(TReviewFixture, TheFirstReviewStrikesOffAnItemWithAReasonAndPassesTheBill)
{
    env.Show();
    ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
    // Bill 2 exists as well but has status 3, so a queue that ignored the status would list two
    // bills here.
    EXPECT_EQ(env.QueueBills(), std::vector<std::string>{"320101/1"});  // the first review's bills only
    env.FocusBill("dxTLCheckOrg", 1);
    EXPECT_EQ(env.Find<TEdit>("edtCheckNum")->Text(), "2");
    EXPECT_DOUBLE_EQ(env.Find<TdxCurrencyEdit>("dxCECheckCan")->Value(), 130);
    env.FocusStay("K11");
    TdxTreeList* items = env.List("dxTLCheckFee");
    ASSERT_EQ(items->Count(), 2);
    EXPECT_TRUE(Look(items, 1, ColumnOf(items, "dxTLCheckFeeIsTp")).Checked);  // item 2 is specially approved
    EXPECT_FALSE(Look(items, 0, ColumnOf(items, "dxTLCheckFeeIsTp")).Checked);
    EXPECT_EQ(env.List("dxTLCheckType")->Count(), 2);  // one row per category

    env.FocusItem(1);
    env.StrikeOff(10, "超量用药");
    EXPECT_EQ(env.Func->Hints.back(), "剔除成功！");
    EXPECT_EQ(KnockOff(env, "K11", 1), "          10.00");
    EXPECT_EQ(
        Scalar(env, " select Reason from o_CbZyBxDjZbReason where CoopMedCode='K11' and FeeNo=1 and CheckLevel=1 "),
        "超量用药");
    // The item shows its amount struck off, in the review's colour.
    EXPECT_EQ(Cell(items, 0, "dxTLCheckFeeKnockOffFee1"), "￥10.00");
    // Moving the focus separates two figures: the edit box follows the focused item and drops to
    // 0, while the bill's total struck off stays at 10.
    env.FocusItem(2);
    EXPECT_EQ(Look(items, 0, 0).Color, static_cast<TColor>(0x00FF00FF));
    EXPECT_EQ(Find(env, "dxCEKnockOff")->Value(), 0);  // the focused item's amount is the one to change
    EXPECT_DOUBLE_EQ(env.Find<TdxCurrencyEdit>("dxCECheckOff")->Value(), 10);

    // The answer has to be queued before the click, because the confirmation is asked while the
    // click is still running.
    env.Ui.Answers = {IDYES};
    env.Click("btnPass");
    EXPECT_EQ(env.Func->Hints.back(), "审核成功！");
    EXPECT_EQ(Scalar(env, " select CheckStatus from o_CbZyZdb where BillNo=1 "), "3");
    // The bill's 130 reimbursable less the 10 struck off gives 120.
    EXPECT_EQ(Scalar(env, " select Str(CheckFee1,15,2) from o_CbZyZdb where BillNo=1 "), "         120.00");
    // Amount and reviewer are joined into one string: 70.00 for the stay after the 10 is taken
    // off, followed directly by the reviewer's code 2001.
    EXPECT_EQ(Scalar(env, " select Str(CheckOneFee,15,2)+CheckerCode1 from o_CbZyBxDj where CoopMedCode='K11' "),
              "          70.002001");
    EXPECT_TRUE(env.QueueBills().empty());
    // The second review starts from the first review's amounts and reasons.
    EXPECT_EQ(KnockOff(env, "K11", 1, "KnockOffFee"), "          10.00");
    EXPECT_EQ(
        Scalar(env, " select Reason from o_CbZyBxDjZbReason where CoopMedCode='K11' and FeeNo=1 and CheckLevel=2 "),
        "超量用药");
    // A story line reads action, status before and after, then user, so this is the pass from 2 to
    // 3 by 2001.
    EXPECT_EQ(Story(env.Db, 1).back(), "审核 2>3 2001");
    ExpectReviewInvariants(env.Db);
    ExpectOnlyLifeCycleSteps(env.Db);
}

TEST_F(TReviewFixture, AnAmountAboveTheReimbursableFeeOrWithoutAReasonIsRefused)
{
    struct Case {
        const char* Typed;
        const char* Reason;
        const char* Alert;
    };
    // Item 2 can be reimbursed up to 20, so 20.01 is the smallest whole-cent amount over the
    // limit. The amounts are kept as text so that they reach the window exactly as typed, exponent
    // form included.
    const Case cases[] = {
        {"20.01", "超标准收费", "剔除金额不能小于0，也不能大于该项目的可报销金额！"},
        {"-1", "冲销", "剔除金额不能小于0，也不能大于该项目的可报销金额！"},
        {"5", "", "请填写剔除原因！"},
        // Finer than a cent: neither engine could keep it as typed.
        {"12.3456789", "超标准收费", "剔除金额只能精确到分！"},
        {"1e-7", "超标准收费", "剔除金额只能精确到分！"},
        {"0.005", "超标准收费", "剔除金额只能精确到分！"},
    };
    env.Show();
    env.FocusBill("dxTLCheckOrg", 1);
    env.FocusStay("K11");
    for (const Case& c : cases) {
        // The item is focused again for each case, so that every attempt starts from the item and
        // not from what the refused one left in the boxes.
        env.FocusItem(2);  // reimbursable 20
        env.StrikeOff(c.Typed, c.Reason);
        EXPECT_EQ(env.Func->Alerts.back(), c.Alert) << c.Typed;
        EXPECT_EQ(KnockOff(env, "K11", 2), "           0.00");
    }
    // Six refusals must leave no trace in the bill's events either, not just an unchanged amount.
    EXPECT_EQ(Scalar(env, " select count(*) from o_CbZyZdbEvent where Action='剔除' "), "0");
    env.StrikeOff("12.34", "超标准收费");
    // Str with two decimals would hide a remainder smaller than a cent. Scaling by 10000 exposes
    // it: 12.34 gives 123400, while a stored 12.3401 would give 123401.
    EXPECT_EQ(
        Scalar(env, " select Str(KnockOffFee1*10000,15,0) from o_CbZyBxDjZb where CoopMedCode='K11' and FeeNo=2 "),
        "         123400");           // exactly the cents typed, on either engine
    // Exactly 20 is accepted where 20.01 was refused, so the upper limit is inclusive. The new
    // amount replaces the 12.34 and is not added to it.
    env.StrikeOff(20, "超标准收费");  // the whole reimbursable amount may go
    EXPECT_EQ(KnockOff(env, "K11", 2), "          20.00");
}

TEST_F(TReviewFixture, TheSecondReviewSeesTheFirstReviewsBillsAndWritesItsOwnAmounts)
{
    // This test works in an environment of its own, opened for another reviewer; the fixture's
    // window is never shown. With these arguments the window starts on the second review and the
    // choice of the first is disabled.
    TReviewEnv second("2002", "12,13,14");
    second.Db.AddInstitution("320101", "城关镇卫生院");
    AddBillWithItems(second.Db, 2, "3");
    // Only the first review's column is written, straight into the table, so KnockOffFee on this
    // item does not receive the 5. The later checks depend on the two columns differing.
    second.Db.Exec(" update o_CbZyBxDjZb set KnockOffFee1=5 where CoopMedCode='K21' and FeeNo=1 ");
    second.Show();
    EXPECT_TRUE(second.Find<TRadioButton>("rbSecondReview")->Checked());
    EXPECT_FALSE(second.Find<TRadioButton>("rbFirstReview")->Enabled());
    EXPECT_EQ(second.QueueBills(), std::vector<std::string>{"320101/2"});
    second.FocusBill("dxTLCheckOrg", 2);
    second.FocusStay("K22");
    second.FocusItem(1);
    second.StrikeOff(50, "不属报销范围");
    second.Ui.Answers = {IDYES};
    second.Click("btnPass");
    // The status 4 and the padded amount are read as one string. 80 is 130 less the 50 struck off
    // now; the 5 in KnockOffFee1 is not deducted, since the second review's sum rests on its own
    // column.
    EXPECT_EQ(Scalar(second, " select CheckStatus+Str(CheckFee,15,2) from o_CbZyZdb where BillNo=2 "),
              "4          80.00");
    EXPECT_EQ(KnockOff(second, "K21", 1), "           5.00");  // the first review's amount stays
    ExpectReviewInvariants(second.Db);
}

TEST_F(TReviewFixture, AReturnedBillKeepsItsStaysAndAmountsAndTheEventHoldsTheReason)
{
    env.Show();
    env.FocusFirstItemOf(1);
    env.StrikeOff(10, "超量用药");
    env.AnswerReturn("住院天数与医嘱不符");
    env.Click("btnReturn");
    EXPECT_EQ(env.Func->Hints.back(), "退单成功！");
    // Status 9 is the returned state. The bill leaves the queue, but its two stays remain attached
    // and the 10 struck off is kept.
    EXPECT_EQ(Scalar(env, " select CheckStatus from o_CbZyZdb where BillNo=1 "), "9");
    EXPECT_EQ(Scalar(env, " select count(*) from o_CbZyBxDj where BillNo=1 "), "2");
    EXPECT_EQ(KnockOff(env, "K11", 1), "          10.00");
    EXPECT_EQ(Story(env.Db, 1).back(), "退单 2>9 2001 住院天数与医嘱不符");
    EXPECT_TRUE(env.QueueBills().empty());

    // A return needs a reason: the dialog stays open until one is given or it is cancelled.
    AddBillWithItems(env.Db, 3, "2");
    // Bill 3 was added while the window was already open, so the window is closed and shown again
    // to load it into the queue.
    env.Find<TButton>("btnCheckExit")->Click();
    env.Show();
    env.FocusBill("dxTLCheckOrg", 3);
    // The handler runs while the dialog is open. Confirming with no reason must raise the alert
    // and leave the form usable, which the following cancel relies on; the bill then still has
    // status 2.
    env.Ui.OnModal = [&](TCustomForm& form) {
        form.FindAs<TButton>("btnOk")->Click();
        EXPECT_EQ(env.Func->Alerts.back(), "请填写退单原因！");
        form.FindAs<TButton>("btnCancel")->Click();
    };
    env.Click("btnReturn");
    EXPECT_EQ(Scalar(env, " select CheckStatus from o_CbZyZdb where BillNo=3 "), "2");
}

TEST_F(TReviewFixture, TheEventsDialogTellsTheBillsStory)
{
    env.Show();
    env.FocusBill("dxTLCheckOrg", 1);
    std::vector<std::string> actions;
    // The grid belongs to the dialog, so its rows are copied out inside the handler. The closing
    // click is needed for the click on btnEvents to return.
    env.Ui.OnModal = [&](TCustomForm& form) {
        TdxTreeList* events = form.FindAs<TdxTreeList>("dxTLEvents");
        for (int i = 0; i < events->Count(); ++i)
            actions.push_back(Cell(events, i, "dxTLEventsAction") + Cell(events, i, "dxTLEventsToStatus"));
        form.FindAs<TButton>("btnClose")->Click();
    };
    env.Click("btnEvents");
    // One event is expected: the action 制单 joined to the status it led to, where status 2 is
    // displayed as 上报.
    EXPECT_EQ(actions, std::vector<std::string>{"制单上报"});
}

// ---- archive

struct TArchiveFixture : ::testing::Test {
    TReviewEnv env{"2002", "12,13,14"};
    // The three bills differ in what decides archiving: 3 and 4 have status 4 but fall in March
    // and April, while 5 is dated early enough but has only status 3. The archive page is selected
    // last, once the window is shown.
    void SetUp() override
    {
        env.Db.AddInstitution("320101", "城关镇卫生院");
        AddBillWithItems(env.Db, 3, "4", "2024-03-10");
        AddBillWithItems(env.Db, 4, "4", "2024-04-10");
        AddBillWithItems(env.Db, 5, "3", "2024-03-01");
        env.Show();
        env.Find<TPageControl>("PageControl1")->SelectPage(env.Find<TTabSheet>("tbArchive"));
    }
    // The count comes back as text, so adding two results joins digits: 0 and 1 make 01, not 1.
    std::string Count(const std::string& table, int billNo)
    {
        return env.Db.Scalar(" select count(*) from " + table + " where BillNo=" + std::to_string(billNo));
    }
};

TEST_F(TArchiveFixture, ChosenBillsMoveWithEverythingTheyHoldAndTheirNumbersStayUsed)
{
    env.FocusBill("dxTLArchiveOrg", 3);
    TdxTreeList* bills = env.List("dxTLArchiveBill");
    ASSERT_EQ(bills->Count(), 1);
    bills->ToggleCheck(bills->Items(0), 0);
    env.Ui.Answers = {IDYES};
    env.Click("btnArchive");
    ASSERT_EQ(env.Ui.Boxes.size(), 1u);
    EXPECT_EQ(env.Ui.Boxes[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
        << "archiving cannot be undone: No is the default";
    EXPECT_EQ(env.Func->Hints.back(), "归档成功！共归档 1 张单据。");
    // Working table first, archive second: 01 means the bill left one and arrived once in the
    // other, and 02 below says the same of its two stays.
    EXPECT_EQ(Count("o_CbZyZdb", 3) + Count("s_CbZyZdb", 3), "01");
    EXPECT_EQ(Count("o_CbZyBxDj", 3) + Count("s_CbZyBxDj", 3), "02");
    // These tables are searched by card number, where bill 3's stays all begin with K3.
    for (const char* table : {"CbZyBxDjZb", "CbZyBxTpb", "CbZyJsb"})
        EXPECT_EQ(env.Db.Scalar(std::string(" select count(*) from o_") + table + " where CoopMedCode like 'K3%' "),
                  "0")
            << table;
    EXPECT_EQ(env.Db.Scalar(" select count(*) from s_CbZyBxDjZb where CoopMedCode like 'K3%' "), "3");
    // Archiving is recorded as an event although the status does not change, hence 4>4.
    EXPECT_EQ(Story(env.Db, 3).back(), "归档 4>4 2002");
    // The next number of the series still counts the archived bill.
    env.Db.Exec(" delete from o_CbZyZdb where BillNo in (4,5) ");
    EXPECT_EQ(env.Db.Scalar(
                  " select max(BillNo) from (select BillNo from o_CbZyZdb union all select BillNo from s_CbZyZdb) a "),
              "3");
    ExpectReviewInvariants(env.Db);
}

TEST_F(TArchiveFixture, AllBillsOfTheInstitutionUpToTheDateGoAndOnlyThoseInSecondReview)
{
    // The cut-off lets bill 3 (10 March) go and holds back bill 4 (10 April). Bill 5 (1 March) is
    // within the date but stays because of its status, so the archive counts read 1, 0, 0.
    env.Find<TdxDateEdit>("dxDEArchive")->TypeText("2024-03-31");
    env.Ui.Answers = {IDYES};
    env.Click("btnArchiveAll");
    ASSERT_FALSE(env.Ui.Boxes.empty());
    EXPECT_EQ(env.Ui.Boxes[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(Count("s_CbZyZdb", 3) + Count("s_CbZyZdb", 4) + Count("s_CbZyZdb", 5), "100");
    EXPECT_EQ(Count("o_CbZyZdb", 4) + Count("o_CbZyZdb", 5), "11");
    ExpectReviewInvariants(env.Db);
}

}  // namespace
}  // namespace rt
