// Tab 5, "历史制单查询": the bills of the login's institution in both table families, and the
// registrations and amounts of the focused one.
#include "test_history_common.h"

#include "dialogs/uDjOld.h"
#include "module/MHospTessel.h"

namespace mt {
namespace {

// A test gets its own environment, and SetUp only fills the database. The tab loads at env.Show(),
// so a parameter or row changed before that call is what the tab sees.
class HistoryTab : public ::testing::Test {
protected:
    void SetUp() override { InsertHistoryFixture(env.Db); }

    TModuleEnv env;
    THistory tab{env};
};

TEST_F(HistoryTab, OneSeriesNamedAfterItsHighestBillWithTheBillsByNumberDescending)
{
    env.Show();
    ASSERT_EQ(tab.Tree()->Count(), 1);
    TdxTreeListNode* series = tab.Tree()->Items(0);
    // Bill 6 is the highest listed bill and the only one stored under this name. Bill 7 has a
    // higher number and the usual name, but it is left out and so cannot name the series.
    EXPECT_EQ(series->Strings(0), "(320101)城关镇中心卫生院");
    EXPECT_EQ(series->Strings(1), "1");
    EXPECT_EQ(series->ImageIndex(), 0);
    std::vector<std::string> numbers;
    for (int i = 0; i < series->Count(); ++i) numbers.push_back(series->Items(i)->Strings(3));
    // Number 2 stands twice because the working and the archived tables each hold a bill 2.
    EXPECT_EQ(numbers, (std::vector<std::string>{"6", "4", "3", "2", "2", "1"}))
        << "bill 7 covers no registration, bill 9 is another institution's";
    TdxTreeListNode* bill = tab.Bill(2, "s");
    EXPECT_EQ(bill->Strings(1), "2");
    // Column 4 is the stored Fee of 510; column 7 is CheckFee, 380, and not CheckFee1, which is
    // 390.
    EXPECT_EQ(bill->Values(4).AsFloat(), 510);
    EXPECT_EQ(bill->Values(7).AsFloat(), 380);
    EXPECT_EQ(bill->Strings(9), "4");
    EXPECT_EQ(bill->ImageIndex(), 1);
    EXPECT_EQ(bill->SelectedIndex(), 2);
}

TEST_F(HistoryTab, EachBillShowsItsFillInDateAndStatusWords)
{
    env.Show();
    const struct {
        int BillNo;
        const char* Family;
        const char* Shown;
    } cases[] = {
        {1, "o", "2024-02-20【制单】"}, {3, "s", "2023-12-03【上报】"}, {2, "o", "2024-04-02【一审】"},
        {2, "s", "2023-11-02【二审】"}, {4, "o", "2024-05-04【退单】"}, {6, "o", "2024-06-06【】"},
    };
    // Status "5" of bill 6 has no word, so its brackets stay and are empty.
    for (const auto& c : cases) EXPECT_EQ(tab.Bill(c.BillNo, c.Family)->Strings(0), c.Shown);
}

TEST_F(HistoryTab, RightAfterLoadingTheListIsEmptyWithoutAMenu)
{
    env.Show();
    EXPECT_EQ(tab.List()->Count(), 0);
    EXPECT_EQ(tab.List()->PopupMenu(), nullptr);
    EXPECT_EQ(tab.Count(), "");
    EXPECT_EQ(tab.Totals(), "0|0|0|0");
}

TEST_F(HistoryTab, ABillInBothFamiliesLoadsTheRegistrationsOfItsOwnFamily)
{
    env.Show();
    tab.Focus(2, "o");
    // H202 is inserted before H201 but leaves two days later, on 03-30 against 03-28, so insertion
    // order would fail here.
    EXPECT_EQ(tab.Cards(), (std::vector<std::string>{"H201", "H202"})) << "by discharge date";
    EXPECT_EQ(tab.List()->PopupMenu(), env.Find<TPopupMenu>("pMPrint"));
    tab.Focus(2, "s");
    EXPECT_EQ(tab.Cards(), (std::vector<std::string>{"H201", "H203"}));
    EXPECT_EQ(Cell(tab.List(), 0, "dxTLOldBillOutDate"), "2023-10-28");
    // H201 costs 300 in the archive and 200 in the working tables, so the amount shows which
    // family was read.
    EXPECT_EQ(Cell(tab.List(), 0, "dxTLOldBillTotalFee"), "￥300.00");
    EXPECT_EQ(Cell(tab.List(), 0, "dxTLOldBillExpKind"), "普通住院");
    EXPECT_EQ(Cell(tab.List(), 0, "dxTLOldBillAge"), "40岁");
    EXPECT_EQ(Cell(tab.List(), 0, "dxTLOldBillOrgCode"), "320101");
    EXPECT_EQ(Cell(tab.List(), 1, "dxTLOldBillID"), "2");
}

TEST_F(HistoryTab, AnArchivedBillShowsTheBatchThatPaidItOnceTheBatchIsConfirmed)
{
    env.Db.Insert("o_CbZyPayBatch", {{"BatchNo", 7}, {"OrgCode", "320101"}, {"Status", "0"}, {"Amount", 90.0}});
    env.Db.Insert("o_CbZyPayBill", {{"BillCode", "320101"}, {"BillNo", 2}, {"BatchNo", 7}, {"Amount", 90.0}});
    env.Show();
    tab.Focus(2, "s");
    EXPECT_EQ(Cell(tab.List(), 0, "dxTLOldBillPayBatchNo"), "") << "made, not yet paid";
    env.Db.Exec("update o_CbZyPayBatch set Status='1',ConfirmTime='2024-01-15 10:20:00' where BatchNo=7");
    // Bill 2 already has the focus. Going to bill 3 and back changes the focus twice, so the list
    // is read again and meets the confirmed batch.
    tab.Focus(3, "s");
    tab.Focus(2, "s");
    for (int row : {0, 1}) {
        EXPECT_EQ(Cell(tab.List(), row, "dxTLOldBillPayBatchNo"), "7");
        EXPECT_EQ(Cell(tab.List(), row, "dxTLOldBillPayDate"), "2024-01-15");
    }
    // Bill 3 is in no batch, so the number shown for bill 2 must not stay behind.
    tab.Focus(3, "s");
    EXPECT_EQ(Cell(tab.List(), 0, "dxTLOldBillPayBatchNo"), "");
}

TEST_F(HistoryTab, TheTotalsAreTheBillsStoredAmountsNotItsRegistrationsSums)
{
    env.Show();
    tab.Focus(2, "o");
    EXPECT_EQ(tab.Count(), "2");
    EXPECT_EQ(tab.Totals(), "999|888|777|0") << "the registrations add up to 300 and 240";
    tab.Focus(2, "s");
    EXPECT_EQ(tab.Totals(), "510|400|390|380");
}

TEST_F(HistoryTab, FocusingTheSeriesEmptiesTheListAndKeepsTheMenu)
{
    env.Show();
    tab.Focus(4);
    // The list must hold a row first, or finding it empty afterwards would prove nothing.
    ASSERT_EQ(tab.Cards().size(), 1u);
    tab.Tree()->FocusNode(tab.Tree()->Items(0));
    EXPECT_EQ(tab.List()->Count(), 0);
    EXPECT_EQ(tab.Count(), "");
    EXPECT_EQ(tab.Totals(), "0|0|0|0");
    EXPECT_EQ(tab.List()->PopupMenu(), env.Find<TPopupMenu>("pMPrint"));
}

TEST_F(HistoryTab, AnInstitutionWithoutBillsShowsNothing)
{
    // Set before Show, because the tree is loaded for the login's institution.
    env.Func->Params["OrgCode"] = "320109";
    env.Show();
    EXPECT_EQ(tab.Tree()->Count(), 0);
    EXPECT_EQ(tab.List()->Count(), 0);
    EXPECT_EQ(tab.List()->PopupMenu(), nullptr);
    EXPECT_EQ(tab.Count(), "");
    EXPECT_EQ(tab.Totals(), "0|0|0|0");
}

TEST_F(HistoryTab, SavingABillReloadsTheTreeAndLeavesTheListEmpty)
{
    env.Show();
    tab.Focus(2, "o");
    ASSERT_EQ(tab.List()->Count(), 2);
    TBillMaking making{env};
    making.Tick("C001");
    making.Click("btnSave");
    ASSERT_EQ(env.Func->Hints.size(), 1u);
    ASSERT_TRUE(env.Func->Hints[0].starts_with("制单成功！")) << env.Func->Hints[0];
    // The next number counts bill 7 although the tree leaves it out, and ignores bill 9, which
    // belongs to 320102.
    EXPECT_EQ(tab.Tree()->Items(0)->Items(0)->Strings(3), "8") << "after 7, which covers nothing";
    EXPECT_EQ(tab.List()->Count(), 0);
    EXPECT_EQ(tab.Count(), "");
}

TEST_F(HistoryTab, ADoubleClickOpensTheHistoryDetailOfTheRowWithTheBillsTypeAndStatus)
{
    env.Show();
    tab.Focus(2, "s");
    std::vector<std::string> inputs;
    // The handler runs while the dialog is open and copies its inputs out, because the dialog is
    // gone once the double click returns.
    env.Ui.OnModal = [&](TCustomForm& form) {
        auto& d = dynamic_cast<TfrmDjOld&>(form);
        inputs = {d.InOrgCode, d.InCoopMedCode, d.InIDNo, d.InDiagNo, d.InType, d.InCheckStatus};
    };
    tab.List()->DblClickNode(RowWith(tab.List(), "dxTLOldBillCoopMedCode", "H203"));
    EXPECT_EQ(inputs, (std::vector<std::string>{"320101", "H203", "1", "1", "2", "4"}));
    EXPECT_EQ(frmDjOld, nullptr);
    EXPECT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
}

}  // namespace
}  // namespace mt
