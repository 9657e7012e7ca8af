// The registration detail dialog, opened from the bill-making list as the user does.
#include "test_billmaking_common.h"

#include "dialogs/uDjDetail.h"
#include "module/MHospTessel.h"

namespace mt {
namespace {

constexpr TColor kFocused = 0x00FFCC99;   // "Color-1" of the fake login
constexpr TColor kOddRow = 0x00EEEEEE;    // "Color-2"
constexpr TColor kApproved = 0x000000FF;  // "Color-6"

void AddFeeItem(TFixtureDb& db, int feeNo, const std::string& itemCode, const std::string& feeType, double price,
                double num)
{
    // Fee and CanFreeFee follow from price and number: 12.5 × 2 = 25, of which 80% is 20. Item 4
    // alone gets IfPass "2", which gives the tests one row with an unticked box.
    db.Insert("o_CbZyBxDjZb", {{"OrgCode", "320101"},
                               {"CoopMedCode", "C001"},
                               {"IDNo", 1},
                               {"DiagNo", 1},
                               {"FeeNo", feeNo},
                               {"ItemCode", itemCode},
                               {"ItemName", "项目" + itemCode},
                               {"IfPass", feeNo == 4 ? "2" : "1"},
                               {"Unit", "盒"},
                               {"Price", price},
                               {"Num", num},
                               {"Fee", price * num},
                               {"CanFreeFee", price * num * 0.8},
                               {"FeeTypeCode", feeType},
                               {"FeeTypeName", feeType == "01" ? "西药费" : "检查费"},
                               {"YyDate", "2024-03-02"},
                               {"InputDate", "2024-03-03"}});
}

void AddApproval(TFixtureDb& db, const std::string& itemCode, const std::string& status)
{
    // An approval carries the item code and no fee number, so it belongs to an item of the stay
    // and not to a single fee row.
    db.Insert("o_CbZyBxTpb", {{"OrgCode", "320101"},
                              {"CoopMedCode", "C001"},
                              {"IDNo", 1},
                              {"DiagNo", 1},
                              {"ItemCode", itemCode},
                              {"Status", status}});
}

class DetailDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        InsertStandardFixture(env.Db);
        // The categories alternate, so that filtering by one has to skip rows in between. Totals:
        // "01" has 25 + 30 = 55, "02" has 1234.5 + 60 = 1294.5.
        AddFeeItem(env.Db, 1, "X1", "01", 12.5, 2);
        AddFeeItem(env.Db, 2, "K1", "02", 1234.5, 1);
        AddFeeItem(env.Db, 3, "X2", "01", 3, 10);
        AddFeeItem(env.Db, 4, "K2", "02", 40, 1.5);
        AddApproval(env.Db, "K1", "3");
        AddApproval(env.Db, "X2", "1");
        env.Show();
    }

    // Opens the dialog on C001 from the bill-making list and runs `inside` while it is shown.
    void OpenOnC001(const std::function<void(TfrmDjDetail&)>& inside)
    {
        // The checks in `inside` run only if the dialog opens. Without this flag a double click
        // that opens nothing would pass.
        bool shown = false;
        // The callback holds references to locals of this call, so it is meant only for the dialog
        // opened below. The cast to a reference throws if another form is shown.
        env.Ui.OnModal = [&](TCustomForm& form) {
            shown = true;
            inside(dynamic_cast<TfrmDjDetail&>(form));
        };
        TBillMaking tab{env};
        tab.List()->DblClickNode(tab.Row("C001"));
        EXPECT_TRUE(shown);
        // The streamed text is evaluated only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
        // The global pointer must be null again once the dialog has closed.
        EXPECT_EQ(frmDjDetail, nullptr);
    }

    static std::vector<std::string> FeeNos(TfrmDjDetail& d) { return ColumnTexts(d.dxTLFeeInfo, "dxTLFeeInfoFeeNo"); }

    TModuleEnv env;
};

TEST_F(DetailDialog, CategoriesWithTheirTotalsAndAllItemsInFeeNoOrder)
{
    OpenOnC001([](TfrmDjDetail& d) {
        EXPECT_EQ(d.Caption(), "明细信息");
        EXPECT_EQ(d.ClientWidth(), 870);
        EXPECT_EQ(d.ClientHeight(), 438);
        EXPECT_TRUE(d.rbAll->Checked());
        EXPECT_EQ(ColumnTexts(d.dxTLFeeType, "dxTLFeeTypeName"), (std::vector<std::string>{"西药费", "检查费"}));
        EXPECT_EQ(ColumnTexts(d.dxTLFeeType, "dxTLFeeTypeFee"), (std::vector<std::string>{"55.00", "1,294.50"}));
        // The third column holds the category code, which belongs to the name shown in the same
        // row.
        EXPECT_EQ(d.dxTLFeeType->Items(1)->Strings(2), "02");
        EXPECT_EQ(FeeNos(d), (std::vector<std::string>{"1", "2", "3", "4"}));
        EXPECT_EQ(Cell(d.dxTLFeeInfo, 1, "dxTLFeeInfoPrice"), "￥1,234.5000");
        EXPECT_EQ(Cell(d.dxTLFeeInfo, 3, "dxTLFeeInfoNum"), "1.50");
        EXPECT_EQ(Cell(d.dxTLFeeInfo, 0, "dxTLFeeInfoCanFee"), "￥20.0000");
        EXPECT_EQ(Cell(d.dxTLFeeInfo, 0, "dxTLFeeInfoYyDate"), "2024-03-02");
        // IfPass "1" shows as a ticked box, and the "2" of item 4 as an unticked one.
        EXPECT_TRUE(Look(d.dxTLFeeInfo, 0, ColumnOf(d.dxTLFeeInfo, "dxTLFeeInfoIfPass")).Checked);
        EXPECT_FALSE(Look(d.dxTLFeeInfo, 3, ColumnOf(d.dxTLFeeInfo, "dxTLFeeInfoIfPass")).Checked);
        EXPECT_EQ(d.dxTLFeeType->Color(), 0x00F0FFF0);
    });
}

TEST_F(DetailDialog, FilteringByTheFocusedCategoryAndBackToAll)
{
    OpenOnC001([](TfrmDjDetail& d) {
        d.dxTLFeeType->FocusNode(d.dxTLFeeType->Items(1));
        EXPECT_EQ(FeeNos(d).size(), 4u) << "with 全部费用分类 a category click changes nothing";
        // Choosing this button applies the category focused earlier, without another click on it.
        // While it stays chosen, a change of focus filters at once, as the next step shows.
        d.rbLocal->Choose();
        EXPECT_EQ(FeeNos(d), (std::vector<std::string>{"2", "4"}));
        d.dxTLFeeType->FocusNode(d.dxTLFeeType->Items(0));
        EXPECT_EQ(FeeNos(d), (std::vector<std::string>{"1", "3"}));
        d.rbAll->Choose();
        EXPECT_EQ(FeeNos(d), (std::vector<std::string>{"1", "2", "3", "4"}));
    });
}

TEST_F(DetailDialog, LocalWithoutAFocusedCategoryShowsNothing)
{
    OpenOnC001([](TfrmDjDetail& d) {
        // Guards the premise that opening the dialog focuses no category. A failed ASSERT leaves
        // only this lambda, which must therefore return void.
        ASSERT_EQ(d.dxTLFeeType->FocusedNode(), nullptr);
        d.rbLocal->Choose();
        EXPECT_EQ(d.dxTLFeeInfo->Count(), 0);
    });
}

TEST_F(DetailDialog, AnApprovedItemInColor6AndAnApprovalInAnotherStatusStriped)
{
    OpenOnC001([](TfrmDjDetail& d) {
        const int name = ColumnOf(d.dxTLFeeInfo, "dxTLFeeInfoItemName");
        // Rows count from 0, so row 1 is fee item 2. It is an odd row, and its approval colour
        // wins over the stripe; row 3, odd and without an approval, shows the plain stripe.
        EXPECT_EQ(Look(d.dxTLFeeInfo, 1, name).Color, kApproved);  // K1, status "3"
        EXPECT_EQ(Look(d.dxTLFeeInfo, 2, name).Color, clWindow);   // X2, status "1", even row
        EXPECT_EQ(Look(d.dxTLFeeInfo, 3, name).Color, kOddRow);
        // The focus colour in turn wins over the approval colour.
        d.dxTLFeeInfo->FocusNode(d.dxTLFeeInfo->Items(1));
        EXPECT_EQ(Look(d.dxTLFeeInfo, 1, name).Color, kFocused);
        EXPECT_EQ(Look(d.dxTLFeeInfo, 1, name).FontColor, clWindow);
    });
}

TEST_F(DetailDialog, AStayWithoutFeeItemsShowsEmptyGrids)
{
    bool shown = false;
    env.Ui.OnModal = [&](TCustomForm& form) {
        shown = true;
        auto& d = dynamic_cast<TfrmDjDetail&>(form);
        EXPECT_EQ(d.dxTLFeeType->Count(), 0);
        EXPECT_EQ(d.dxTLFeeInfo->Count(), 0);
    };
    TBillMaking tab{env};
    // C002 has no fee items because AddFeeItem writes to C001 only. OpenOnC001 always opens C001,
    // so this test sets its own callback.
    tab.List()->DblClickNode(tab.Row("C002"));
    EXPECT_TRUE(shown);
}

// A key value that is not a whole number never reaches a statement.
TEST_F(DetailDialog, AKeyThatIsNoWholeNumberIsRefusedAndTheDialogStillFreed)
{
    TBillMaking tab{env};
    // The dialog takes its key from the cells of the list row, so a bad value placed there travels
    // the same way as a real one.
    tab.Row("C001")->SetValues(ColumnOf(tab.List(), "dxTLUpIDNo"), "1 or 1=1");
    // Counted just before the double click, so that an equal count afterwards proves that the key
    // was refused before any call went to the data layer.
    const size_t callsBefore = env.Data->Calls.size();
    tab.List()->DblClickNode(tab.Row("C001"));
    // Fatal, because the next line reads the first error.
    ASSERT_EQ(env.Ui.Errors.size(), 1u);
    EXPECT_EQ(env.Ui.Errors[0], "序号“1 or 1=1”不是整数，不能用于查询！");
    EXPECT_EQ(env.Data->Calls.size(), callsBefore);
    EXPECT_EQ(frmDjDetail, nullptr);
}

}  // namespace
}  // namespace mt
