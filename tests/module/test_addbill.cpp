// "添加单据(&A)" on both bill tabs and the dialog "添加制单": the list of stays that could still
// be billed, ticks and totals, adding the ticked stays to the bill, its sums recomputed.
#include "test_billtabs_common.h"

#include "dialogs/uAddBill.h"
#include "module/MHospTessel.h"

namespace mt {
namespace {

// The user inside the dialog.
struct TAddDialog {
    // Borrowed from the modal call that is running; a TAddDialog is meant for use inside the
    // callback that receives it and must not be kept after the dialog ends.
    TfrmAddBill& Form;
    TdxTreeList* List() { return Form.dxTLUp; }
    std::vector<std::string> Cards() { return ColumnTexts(List(), "dxTLUpCoopMedCode"); }
    // Toggles rather than sets: a second Tick of the same card takes the tick away again, which
    // the totals test relies on.
    void Tick(const std::string& card)
    {
        List()->ToggleCheck(RowWith(List(), "dxTLUpCoopMedCode", card), Form.dxTLUpCheck->Index());
    }
    void Save() { Form.btnSave->Click(); }
    void Cancel() { Form.btnCancel->Click(); }
};

// Each test runs once per bill tab. The parameter supplies the tab's bill status and control
// names, so expectations must go through GetParam() instead of naming a status outright.
class AddToBill : public ::testing::TestWithParam<TBillTabCase> {
protected:
    void SetUp() override
    {
        // The rows go in before Show, so the window's start-up loads already find them. After that
        // the bill is focused before its row, because focusing a bill leaves no row focused.
        InsertBillTabFixture(env.Db, GetParam().Status);
        startup = (env.Show(), env.Data->Calls);
        tab.Open();
        tab.FocusBill(1);
        tab.FocusRow("A1");
    }
    // Clicks "添加单据(&A)" and runs `inside` while the dialog is shown.
    void Add(const std::function<void(TAddDialog&)>& inside)
    {
        // The handler is installed before the click, since the dialog opens and ends within that
        // click. The reference cast throws std::bad_cast if some other form comes up, so a wrong
        // dialog cannot pass as this one.
        env.Ui.OnModal = [&](TCustomForm& form) {
            TAddDialog dialog{dynamic_cast<TfrmAddBill&>(form)};
            inside(dialog);
        };
        tab.Click(GetParam().AddButton);
    }
    // Ticks U1 and U2 and saves once another clerk's `change` is in, while the dialog is open.
    void AddBothOvertakenBy(const std::string& change)
    {
        // The order matters: the ticks are made on the list as loaded, and the change lands only
        // afterwards, so nothing but the save itself can notice that a ticked stay or the bill is
        // no longer what it was.
        Add([&](TAddDialog& d) {
            d.Tick("U1");
            d.Tick("U2");
            AnotherClerk(env)->Exec(change);
            d.Save();
        });
    }
    // The bill key as "code|number"; both columns null read as "-|-", which is how a stay without
    // a bill shows.
    std::string BillOf(const std::string& card)
    {
        return RowText(env.Db, " select BillCode,BillNo from o_CbZyBxDj where CoopMedCode='" + card + "'");
    }
    // Str(x,8,2) pads to eight characters on the left, so expected texts need the blanks: 1350.5
    // reads " 1350.50".
    std::string BillRow(int billNo)
    {
        return RowText(env.Db, " select Str(Fee,8,2),Str(CanFreeFee,8,2),CheckStatus from o_CbZyZdb where"
                               " BillCode='320101' and BillNo=" +
                                   std::to_string(billNo));
    }
    // Holds the bill's stored sums against sums taken afresh from its registrations, so a test
    // need not know the amounts. Both sides use the same Str width, otherwise the padding alone
    // would make them differ.
    void ExpectSumsOfItsRegistrations(int billNo)
    {
        const std::string key = " BillCode='320101' and BillNo=" + std::to_string(billNo);
        EXPECT_EQ(
            RowText(env.Db, " select Str(Fee,12,2),Str(CanFreeFee,12,2) from o_CbZyZdb where" + key),
            RowText(env.Db, " select Str(sum(TotalFee),12,2),Str(sum(CanFreeFee),12,2) from o_CbZyBxDj where" + key));
    }

    TModuleEnv env;
    TBillTabUser tab{env, GetParam()};
    std::vector<std::string> startup;
};

// The amounts behind the totals: U1 has a total of 120 and U2 one of 230.5, together 350.5.
// Ticking U1 a second time takes its 120 off and leaves 230.5.
TEST_P(AddToBill, TheDialogListsEveryUnbilledDischargedStayAndTotalsTheTicks)
{
    Add([&](TAddDialog& d) {
        EXPECT_EQ(d.Form.Caption(), "添加制单");
        EXPECT_EQ(d.Form.InBillCode + "/" + d.Form.InBillNo, "320101/1");
        EXPECT_EQ(d.Cards(), (std::vector<std::string>{"U1", "U2"})) << "of any institution, by discharge date";
        EXPECT_EQ(d.Form.LbAdd->Caption(), "住\r\n \r\n院\r\n \r\n报\r\n \r\n销\r\n \r\n登\r\n \r\n记\r\n \r\n表");
        EXPECT_EQ(Cell(d.List(), 1, "dxTLUpTotalFee"), "￥230.50");
        // The currency text exists only in the drawn cell; the node keeps a number, so both are
        // checked, one through Cell and one through Values.
        EXPECT_EQ(d.List()->Items(1)->Values(ColumnOf(d.List(), "dxTLUpTotalFee")).Kind(), TVarKind::Float);
        EXPECT_EQ(Cell(d.List(), 1, "dxTLUpID"), "2");
        EXPECT_EQ(d.Form.edtUpNum->Text(), "");
        d.Tick("U1");
        d.Tick("U2");
        EXPECT_EQ(d.Form.edtUpNum->Text(), "2");
        EXPECT_DOUBLE_EQ(d.Form.dxCEUpTotal->Value(), 350.5);
        EXPECT_DOUBLE_EQ(d.Form.dxCEUpCanFee->Value(), 250);
        EXPECT_DOUBLE_EQ(d.Form.dxCEUpFreeFee->Value(), 100);
        d.Tick("U1");
        EXPECT_EQ(d.Form.edtUpNum->Text(), "1");
        EXPECT_DOUBLE_EQ(d.Form.dxCEUpTotal->Value(), 230.5);
        d.Cancel();
    });
    // The global dialog pointer must be null again once the dialog is over, also after a cancel.
    EXPECT_EQ(frmAddBill, nullptr);
}

// Shows that the sums are recomputed and not added up. The bill's stored 1000 and 900 are
// deliberately wrong: its own stays come to 350.5 and 280.25, two added stays at 500 and 400 make
// 1350.5 and 1080.25, while adding to the stored values would give 2000 and 1700.
TEST_P(AddToBill, AddingRecomputesTheBillsSumsAndKeepsItsStatus)
{
    env.Db.Exec(" update o_CbZyBxDj set TotalFee=500,CanFreeFee=400 where CoopMedCode in ('U1','U2') ");
    env.Db.Exec(" update o_CbZyZdb set Fee=1000,CanFreeFee=900 where BillNo=1 ");
    const size_t click = env.Data->Calls.size();
    TModalResult result = mrNone;
    Add([&](TAddDialog& d) {
        d.Tick("U1");
        d.Tick("U2");
        d.Save();
        // Read inside the callback because the form is not available once Add returns.
        result = d.Form.ModalResult();
    });
    EXPECT_EQ(result, mrOk) << "the dialog closes";
    EXPECT_EQ(env.Func->Hints, (std::vector<std::string>{"添加制单成功！\r\n本次共添加 2 条记录。"}));
    EXPECT_EQ(BillRow(1), std::string(" 1350.50| 1080.25|") + GetParam().Status);
    EXPECT_EQ(BillOf("U1"), "320101|1");
    EXPECT_EQ(BillOf("U2"), "320101|1") << "another institution's stay takes the bill key";
    EXPECT_EQ(tab.Cards(), (std::vector<std::string>{"A1", "A2", "U1", "U2"}));
    EXPECT_EQ(tab.Count(), "4");
    // The bill's own list has the number OwnTab * 10, so on the submit tab, whose OwnTab is 3, the
    // last reload is 30.
    EXPECT_EQ(RefreshersFrom(env.Data->Calls, click), (std::vector<int>{1, 2, GetParam().OwnTab * 10}));
}

TEST_P(AddToBill, CancelWritesNothingAndTheOpenerStillReloads)
{
    const std::string before = Snapshot(env.Db);
    size_t closed = 0;
    Add([&](TAddDialog& d) {
        d.Tick("U1");
        // Taken just before the cancel, so the calls that opened and filled the dialog do not
        // count as reloads.
        closed = env.Data->Calls.size();
        d.Cancel();
    });
    EXPECT_EQ(Snapshot(env.Db), before);
    EXPECT_TRUE(env.Data->CallsOf("BeginTran").empty());
    EXPECT_EQ(RefreshersFrom(env.Data->Calls, closed), (std::vector<int>{1, 2, GetParam().OwnTab * 10}));
}

TEST_P(AddToBill, WithoutATickTheDialogSaysSoAndStaysOpen)
{
    Add([&](TAddDialog& d) {
        d.Save();
        EXPECT_EQ(env.Func->Alerts, (std::vector<std::string>{"没有要制单的记录，请打勾选择！"}));
        // A modal form stays up as long as its ModalResult is mrNone; that is how these tests see
        // that the dialog was not closed.
        EXPECT_EQ(d.Form.ModalResult(), mrNone);
    });
    EXPECT_TRUE(env.Data->CallsOf("BeginTran").empty());
}

// After a reload no row of the bill's list is focused: the command still adds to the focused bill.
TEST_P(AddToBill, AFocusedBillWithoutAFocusedRowOpensTheDialog)
{
    tab.FocusBill(3);
    // Guards the premise: SetUp had focused A1, and if moving to bill 3 kept any row focused, the
    // test would prove nothing.
    ASSERT_EQ(tab.List()->FocusedNode(), nullptr);
    bool opened = false;
    // Without a dialog the callback never runs and its expectations are silently skipped, hence
    // the flag checked afterwards.
    Add([&](TAddDialog&) { opened = true; });
    EXPECT_TRUE(opened);
}

// Mended: the update took every ticked stay, also one another clerk had billed meanwhile, and
// added to a bill that the review had taken.
TEST_P(AddToBill, AStayBilledMeanwhileStaysOnItsBill)
{
    // Of two ticked stays one is added and one is left out, and the hint must give both counts.
    AddBothOvertakenBy(" update o_CbZyBxDj set BillCode='320101',BillNo=2 where CoopMedCode='U1' ");
    EXPECT_EQ(BillOf("U1"), "320101|2");
    EXPECT_EQ(BillOf("U2"), "320101|1");
    ExpectSumsOfItsRegistrations(1);
    EXPECT_EQ(env.Func->Hints, (std::vector<std::string>{"添加制单成功！\r\n本次共添加 1 条记录。\r\n"
                                                         "另有 1 条打勾记录已被其他用户制单或退单，未作处理。"}))
        << "the user learns that a ticked stay was left out";
}

// Mended: the update checked only that the stay had no bill, so a discharge undone by another
// clerk while the dialog was open landed on the bill without discharge date or settlement.
TEST_P(AddToBill, AStayPutBackIntoHospitalMeanwhileStaysOffTheBill)
{
    AddBothOvertakenBy(" update o_CbZyBxDj set OutDate=null,DayCount=null,JsDate=null where CoopMedCode='U1' ");
    EXPECT_EQ(BillOf("U1"), "-|-");
    EXPECT_EQ(BillOf("U2"), "320101|1");
    // Looks at the whole table, not just U1: no registration may carry a bill number without a
    // discharge date.
    EXPECT_EQ(env.Db.Scalar(" select count(*) from o_CbZyBxDj where BillNo is not null and OutDate is null "), "0");
    ExpectSumsOfItsRegistrations(1);
}

TEST_P(AddToBill, WhenNothingCanBeAddedNothingIsWrittenAndTheUserIsTold)
{
    struct TCase {
        const char* Change;
        const char* Reason;
    };
    // The first two changes leave the only ticked stay ineligible, the last two hit the bill
    // itself. A deleted bill is reported under the same name as a cancelled one.
    const TCase cases[] = {
        {" update o_CbZyBxDj set BillCode='320101',BillNo=2 where CoopMedCode='U1' ",
         "当前选择记录均已被制单或退单，没有可添加的记录！"},
        {" update o_CbZyBxDj set OutDate=null where CoopMedCode='U1' ",
         "当前选择记录均已被制单或退单，没有可添加的记录！"},
        {" update o_CbZyZdb set CheckStatus='3' where BillNo=1 ", "该单据现在状态为:一级审核"},
        {" delete from o_CbZyZdb where BillNo=1 ", "该单据现在状态为:取消"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Change);
        env.Func->Alerts.clear();
        std::string before;
        Add([&](TAddDialog& d) {
            d.Tick("U1");
            AnotherClerk(env)->Exec(c.Change);
            // Taken after the other clerk's change, so the comparison below covers just what the
            // save did.
            before = Snapshot(env.Db);
            d.Save();
            EXPECT_EQ(d.Form.ModalResult(), mrNone);
        });
        EXPECT_EQ(env.Func->Alerts, (std::vector<std::string>{std::string("添加制单失败！\r\n") + c.Reason}));
        EXPECT_EQ(Snapshot(env.Db), before);
        EXPECT_TRUE(env.Func->Hints.empty());
        // The cases share one window, so each must be undone. Deleting bill 1 first lets the same
        // steps serve whether the case changed it, deleted it or left it alone; 350.5 and 280.25
        // are the sums of A1 and A2.
        AnotherClerk(env)->Exec(" delete from o_CbZyZdb where BillNo=1 ");
        AddBill(env.Db, "320101", 1, GetParam().Status, "2024-02-20", 350.5, 280.25);
        AnotherClerk(env)->Exec(
            " update o_CbZyBxDj set BillCode=null,BillNo=null,OutDate='2024-03-05' where CoopMedCode='U1' ");
        tab.FocusBill(1);
        tab.FocusRow("A1");
    }
}

TEST_P(AddToBill, AFailureInsideTheTransactionRollsBackAndKeepsTheDialogWithItsTicks)
{
    // From the click: BeginTran 1, the status 2-3, the count 4-5, the two updates 6 and 7, CommitTran 8.
    const std::pair<int, const char*> failing[] = {
        {6, "execSql: update o_CbZyBxDj  set BillCode ='320101',BillNo=1 where "},
        {7, "execSql: update o_CbZyZdb set o_CbZyZdb.Fee=a.TotalFee"},
        {8, "CommitTran"}};
    for (const auto& [step, call] : failing) {
        const int k = step;  // a lambda may not capture a structured binding (clang)
        SCOPED_TRACE(call);
        env.Func->Alerts.clear();
        tab.FocusRow("A1");  // the list reloaded after the dialog
        const std::string before = Snapshot(env.Db);
        Add([&](TAddDialog& d) {
            d.Tick("U1");
            // FailAt counts from the first call the window ever made, so the step is added to the
            // calls so far: with 40 recorded, step 6 means call 46.
            env.Data->FailAt = static_cast<int>(env.Data->Calls.size()) + k;
            d.Save();
            EXPECT_EQ(d.Form.ModalResult(), mrNone);
            EXPECT_EQ(d.Form.edtUpNum->Text(), "1");
            EXPECT_EQ(env.Data->Calls.back(), "RollbackTran");
        });
        ASSERT_EQ(env.Func->Alerts.size(), 1u);
        // Compared as a prefix, because the alert goes on with the rest of the SQL text.
        EXPECT_EQ(env.Func->Alerts[0].rfind(std::string("添加制单失败！\r\nscripted failure of call ") +
                                                std::to_string(env.Data->FailAt) + ": " + call,
                                            0),
                  0u)
            << env.Func->Alerts[0];
        EXPECT_EQ(Snapshot(env.Db), before);
        env.Data->FailAt = 0;
    }
}

INSTANTIATE_TEST_SUITE_P(Tabs, AddToBill, ::testing::Values(kSubmitTab, kReturnedTab), CaseName);

}  // namespace
}  // namespace mt
