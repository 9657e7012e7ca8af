// Tabs "上报制单" and "退单制单": the tree of series and bills, the list of the focused bill,
// its count and totals, the popup menu, the double click.
#include "test_billtabs_common.h"

#include "module/MHospTessel.h"

namespace mt {
namespace {

// Runs each test once for the submitted-bills tab and once for the returned-bills tab, with the
// control names, status and menu taken from the test parameter. SetUp inserts bills in the tab's
// status, shows the window and opens the tab, in that order, so the tree is already filled when a
// test starts. From there the focused tree node decides the rest: a bill fills the list, count and
// totals and attaches the popup menu, while the series node clears them and takes the menu away.
class BillTab : public ::testing::TestWithParam<TBillTabCase> {
protected:
    void SetUp() override
    {
        InsertBillTabFixture(env.Db, GetParam().Status);
        env.Show();
        tab.Open();
    }
    TModuleEnv env;
    TBillTabUser tab{env, GetParam()};
};

TEST_P(BillTab, TheTreeShowsTheSeriesFirstAndItsBillsByNumberDescending)
{
    // Bills 2 and 1 share a date, so their order can come only from the number.
    EXPECT_EQ(tab.TreeLines(), (std::vector<std::string>{"(320101)城关镇卫生院", "  2024-03-01 #3", "  2024-02-20 #2",
                                                         "  2024-02-20 #1"}));
    TdxTreeListNode* series = tab.Tree()->TopNode();
    EXPECT_EQ(series->Strings(1), "1");
    EXPECT_EQ(series->Strings(2), "320101");
    EXPECT_EQ(series->ImageIndex(), 0);
    EXPECT_EQ(series->SelectedIndex(), 0);
    TdxTreeListNode* bill = tab.BillNode(2);
    EXPECT_EQ(bill->Strings(1), "2");
    EXPECT_EQ(bill->Strings(2), "320101");
    // A bill changes its image when selected, from 1 to 2; the series node keeps 0 in both states.
    EXPECT_EQ(bill->ImageIndex(), 1);
    EXPECT_EQ(bill->SelectedIndex(), 2);
    EXPECT_EQ(tab.Tree()->FocusedNode(), series) << "a rebuild focuses the series node";
    EXPECT_EQ(tab.List()->Count(), 0);
    EXPECT_EQ(tab.Count(), "");
    EXPECT_EQ(tab.Tree()->PopupMenu(), nullptr);
}

TEST_P(BillTab, FocusingABillListsItsRegistrationsWithCountAndTotals)
{
    tab.FocusBill(1);
    EXPECT_EQ(tab.Cards(), (std::vector<std::string>{"A1", "A2"})) << "by discharge date";
    const std::string list = GetParam().List;
    EXPECT_EQ(Cell(tab.List(), 1, list + "TotalFee"), "￥250.50") << "the login's money format";
    EXPECT_EQ(Cell(tab.List(), 1, list + "ID"), "2");
    EXPECT_EQ(Cell(tab.List(), 0, list + "ExpKind"), "普通住院");
    EXPECT_EQ(Cell(tab.List(), 0, list + "Age"), "40岁");
    EXPECT_EQ(tab.Count(), "2");
    // The sum of both rows: 250.5 for A2 and 100 for A1.
    EXPECT_DOUBLE_EQ(tab.Total(), 350.5);
    EXPECT_DOUBLE_EQ(tab.CanFee(), 280.25);
    EXPECT_EQ(tab.Tree()->PopupMenu(), env.Find<TPopupMenu>(GetParam().Menu));

    // Moving to another bill replaces the totals rather than adding to them: 300, not 650.5.
    tab.FocusBill(2);
    EXPECT_EQ(tab.Cards(), (std::vector<std::string>{"B1"}));
    EXPECT_DOUBLE_EQ(tab.Total(), 300);
}

TEST_P(BillTab, FocusingTheSeriesNodeEmptiesListCountAndTotalsAndTakesTheMenuAway)
{
    // A bill is focused first so that there is a list, a count and a menu to clear.
    tab.FocusBill(1);
    tab.Tree()->FocusNode(tab.Tree()->TopNode());
    EXPECT_EQ(tab.List()->Count(), 0);
    EXPECT_EQ(tab.Count(), "");
    EXPECT_EQ(tab.Total(), 0);
    EXPECT_EQ(tab.CanFee(), 0);
    EXPECT_EQ(tab.Tree()->PopupMenu(), nullptr);
}

TEST_P(BillTab, ABillWithoutRegistrationsListsNothingAndCountsNought)
{
    tab.FocusBill(3);
    EXPECT_EQ(tab.List()->Count(), 0);
    // A focused bill with no rows counts "0", while no focused bill at all leaves the count empty.
    EXPECT_EQ(tab.Count(), "0");
    EXPECT_EQ(tab.Total(), 0);
    EXPECT_EQ(tab.Tree()->PopupMenu(), env.Find<TPopupMenu>(GetParam().Menu));
}

TEST_P(BillTab, OnceTheLastBillIsCancelledTheEmptyTreeOffersNoMenu)
{
    for (int billNo : {3, 2, 1}) {
        // Each round focuses its bill anew, because a rebuilt tree has its focus on the series
        // node, which offers no menu.
        tab.FocusBill(billNo);
        // The answer to the confirmation must be queued before the menu item is chosen.
        env.Ui.Answers = {IDYES};
        tab.Choose(GetParam().CancelItem);
    }
    EXPECT_EQ(tab.Tree()->Count(), 0);
    EXPECT_EQ(tab.Tree()->PopupMenu(), nullptr);
    EXPECT_EQ(tab.List()->Count(), 0);
}

TEST_P(BillTab, AnInstitutionWithoutBillsShowsAnEmptyTreeAndList)
{
    // The fixture's own window is already shown for 320101, so a second environment is needed to
    // set the institution before showing. The same bills are in its database, but none of them is
    // listed for 320109.
    TModuleEnv other;
    InsertBillTabFixture(other.Db, GetParam().Status);
    other.Func->Params["OrgCode"] = "320109";
    other.Show();
    TBillTabUser empty{other, GetParam()};
    EXPECT_EQ(empty.Tree()->Count(), 0);
    EXPECT_EQ(empty.List()->Count(), 0);
    EXPECT_EQ(empty.Count(), "");
    EXPECT_EQ(empty.Total(), 0);
    EXPECT_EQ(empty.CanFee(), 0);
    EXPECT_TRUE(other.Ui.Errors.empty());
}

TEST_P(BillTab, ADoubleClickOpensTheRegistrationsDetailAndAnEmptyListOpensNothing)
{
    std::vector<std::string> opened;
    // Called when a dialog opens modally; it records the caption and the first fee line, so one
    // entry proves both that the dialog opened and that it loaded the right registration.
    env.Ui.OnModal = [&](TCustomForm& form) {
        opened.push_back(form.Caption() + ":" + form.FindAs<TdxTreeList>("dxTLFeeInfo")->Items(0)->Strings(1));
    };
    tab.FocusBill(3);
    // A null node stands for a double click that hits no row.
    tab.List()->DblClickNode(nullptr);
    EXPECT_TRUE(opened.empty());
    tab.FocusBill(1);
    tab.List()->DblClickNode(RowWith(tab.List(), std::string(GetParam().List) + "CoopMedCode", "A1"));
    EXPECT_EQ(opened, (std::vector<std::string>{"明细信息:X1"}));
    // The global form pointer must be null again once the dialog has closed.
    EXPECT_EQ(frmDjDetail, nullptr);
}

TEST_P(BillTab, OnlyBillsOfTheTabsStatusAreListed)
{
    // Bill 4 is submitted; the other tab's status shows on the other tab only.
    const std::string otherStatus = std::string(GetParam().Status) == "1" ? "9" : "1";
    // The status changes in the database while the window is open, so the tree still holds bill 2
    // until the window is left and shown again.
    env.Db.Exec(" update o_CbZyZdb set CheckStatus='" + otherStatus + "' where BillNo=2 ");
    // The std::string makes this a comparison of text, not of two literal addresses.
    tab.Click(GetParam().Name == std::string("SubmitTab") ? "btnUpExit" : "btnBackExit");
    EXPECT_FALSE(env.Window().Visible()) << "exit hides the window";
    env.Show();
    EXPECT_EQ(tab.TreeLines(),
              (std::vector<std::string>{"(320101)城关镇卫生院", "  2024-03-01 #3", "  2024-02-20 #1"}));
}

// CaseName supplies the suffix that tells the two runs of a test apart in the results.
INSTANTIATE_TEST_SUITE_P(Tabs, BillTab, ::testing::Values(kSubmitTab, kReturnedTab), CaseName);

}  // namespace
}  // namespace mt
