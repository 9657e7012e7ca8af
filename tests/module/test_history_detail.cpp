// The history detail dialog, opened from tab 5 as the user does: review columns by the bill's
// status, the table family by its Type, the four filters and the colours of the items.
#include "test_history_common.h"

#include "dialogs/uDjOld.h"
#include "module/MHospTessel.h"

namespace mt {
namespace {

// These four repeat the colours the fake login hands out. A colour changed there must be changed
// here too, or the colour tests fail.
constexpr TColor kFocused = 0x00FFCC99;    // "Color-1" of the fake login
constexpr TColor kOddRow = 0x00EEEEEE;     // "Color-2"
constexpr TColor kApproved = 0x000000FF;   // "Color-6"
constexpr TColor kStruckOff = 0x00FF00FF;  // "Color-7"

// The part of an item row that the tests vary. AddItems fills the rest with constants: each item
// is 2 pieces at 10, a fee of 20, and the category sums build on that.
struct TItem {
    int FeeNo;
    const char* ItemCode;
    const char* FeeType;
    const char* IfPass;
    Variant KnockOff1, KnockOff;  // Null: no deduction recorded
};

// Items of H201, whose key stands in both families.
void AddItems(TFixtureDb& db, const std::string& family, std::initializer_list<TItem> items)
{
    // A category code other than "01" is named 检查费, so a third code would need a name of its own
    // here.
    for (const TItem& i : items)
        db.Insert(family + "_CbZyBxDjZb", {{"OrgCode", "320101"},
                                           {"CoopMedCode", "H201"},
                                           {"IDNo", 1},
                                           {"DiagNo", 1},
                                           {"FeeNo", i.FeeNo},
                                           {"ItemCode", i.ItemCode},
                                           {"ItemName", std::string("项目") + i.ItemCode},
                                           {"IfPass", i.IfPass},
                                           {"Unit", "盒"},
                                           {"Price", 10.0},
                                           {"Num", 2.0},
                                           {"Fee", 20.0},
                                           {"CanFreeFee", 16.0},
                                           {"FeeTypeCode", i.FeeType},
                                           {"FeeTypeName", std::string(i.FeeType) == "01" ? "西药费" : "检查费"},
                                           {"YyDate", "2024-03-02"},
                                           {"InputDate", "2024-03-03"},
                                           {"KnockOffFee1", i.KnockOff1},
                                           {"KnockOffFee", i.KnockOff}});
}

// An approval is tied to the stay and the item code, not to a FeeNo. Status "3" marks the item in
// the dialog; status "1" does not.
void AddApproval(TFixtureDb& db, const std::string& family, const std::string& itemCode, const std::string& status)
{
    db.Insert(family + "_CbZyBxTpb", {{"OrgCode", "320101"},
                                      {"CoopMedCode", "H201"},
                                      {"IDNo", 1},
                                      {"DiagNo", 1},
                                      {"ItemCode", itemCode},
                                      {"Status", status}});
}

// H201 lies in bill 2 of both families, with one item in the working tables and five in the
// archive. The item codes differ (W1 against A1 to A5), so a list read from the wrong family is
// noticed at once.
class HistoryDetail : public ::testing::Test {
protected:
    void SetUp() override
    {
        InsertHistoryFixture(env.Db);
        AddItems(env.Db, "o", {{1, "W1", "01", "1", 1.5, Variant()}});
        // The filter tests rest on these rows. IfPass "1" holds A1, A2 and A5, "2" holds A3 and
        // A4; category 01 holds A1, A3 and A5, category 02 holds A2 and A4.
        AddItems(env.Db, "s",
                 {{1, "A1", "01", "1", 2.0, 0.5},   // struck off at the second review
                  {2, "A2", "02", "1", 0.0, 1.25},  // the same, and specially approved
                  {3, "A3", "01", "2", 0.0, 0.0},   // an approval in another status
                  {4, "A4", "02", "2", Variant(), Variant()},
                  {5, "A5", "01", "1", 0.0, 0.0}});
        AddApproval(env.Db, "s", "A2", "3");
        AddApproval(env.Db, "s", "A3", "1");
        AddApproval(env.Db, "o", "A1", "3");  // the working family's approval does not count for the archive
    }

    // Opens the dialog on H201 of bill 2 of `family` and runs `inside` while it is shown.
    void OpenOnH201(const std::string& family, const std::function<void(TfrmDjOld&)>& inside)
    {
        // Show comes after the test's changes to the database, so the bill's node carries the
        // status and type that the dialog is then given.
        env.Show();
        THistory tab{env};
        tab.Focus(2, family);
        // The checks of a test stand inside the handler. If the dialog did not open they would not
        // run and the test would pass, so the flag is checked after the double click.
        bool shown = false;
        env.Ui.OnModal = [&](TCustomForm& form) {
            shown = true;
            inside(dynamic_cast<TfrmDjOld&>(form));
        };
        tab.List()->DblClickNode(RowWith(tab.List(), "dxTLOldBillCoopMedCode", "H201"));
        EXPECT_TRUE(shown);
        EXPECT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
        // The global pointer must be null again once the dialog has closed.
        EXPECT_EQ(frmDjOld, nullptr);
    }

    static std::vector<std::string> Items(TfrmDjOld& d) { return ColumnTexts(d.dxTLFeeInfo, "dxTLFeeInfoItemCode"); }

    TModuleEnv env;
};

TEST_F(HistoryDetail, TheReviewColumnsShowAsFarAsTheBillsReviewHasCome)
{
    const struct {
        // Status "9" is above "4" and still shows neither column, so the columns cannot follow
        // from a plain "at least 3" comparison.
        const char* Status;
        bool FirstShown, SecondShown;
    } cases[] = {{"1", false, false}, {"2", false, false}, {"9", false, false}, {"3", true, false}, {"4", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Status);
        // The status is changed before the window is shown, because the tree is read then.
        env.Db.Exec(std::string(" update s_CbZyZdb set CheckStatus='") + c.Status + "' where BillNo=2");
        OpenOnH201("s", [&](TfrmDjOld& d) {
            EXPECT_EQ(d.dxTLFeeInfoOneFee->Visible(), c.FirstShown);
            EXPECT_EQ(d.dxTLFeeInfoTwoFee->Visible(), c.SecondShown);
        });
        // Hidden so that the Show of the next round loads the tree again with the new status.
        env.Window().Hide();
    }
}

TEST_F(HistoryDetail, TheBillsTypeChoosesTheTablesOfItsFamily)
{
    OpenOnH201("o", [](TfrmDjOld& d) {
        EXPECT_EQ(d.Caption(), "历史明细");
        EXPECT_EQ(Items(d), (std::vector<std::string>{"W1"}));
        EXPECT_EQ(Cell(d.dxTLFeeInfo, 0, "dxTLFeeInfoOneFee"), "￥1.5000");
        // The second deduction of W1 is Null and its cell is empty, not a zero amount.
        EXPECT_EQ(Cell(d.dxTLFeeInfo, 0, "dxTLFeeInfoTwoFee"), "");
        EXPECT_EQ(ColumnTexts(d.dxTLFeeType, "dxTLFeeTypeName"), (std::vector<std::string>{"西药费"}));
    });
    OpenOnH201("s", [](TfrmDjOld& d) {
        EXPECT_EQ(Items(d), (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5"}));
        // Three items of category 01 at 20 give 60.00, two of category 02 give 40.00.
        EXPECT_EQ(ColumnTexts(d.dxTLFeeType, "dxTLFeeTypeFee"), (std::vector<std::string>{"60.00", "40.00"}));
        EXPECT_EQ(Cell(d.dxTLFeeInfo, 1, "dxTLFeeInfoTwoFee"), "￥1.2500");
        EXPECT_TRUE(Look(d.dxTLFeeInfo, 1, ColumnOf(d.dxTLFeeInfo, "dxTLFeeInfoIsTp")).Checked);
        // A1 has an approval in status "3", but only in the working tables, so it stays unchecked
        // here.
        EXPECT_FALSE(Look(d.dxTLFeeInfo, 0, ColumnOf(d.dxTLFeeInfo, "dxTLFeeInfoIsTp")).Checked);
    });
    // The log covers both openings. A count of one means that the working bill did not touch the
    // archive and the archived bill read it once. The text is matched with its double spaces.
    const auto reads = env.Data->CallsOf("OpenSql:");
    const auto archiveReads = std::count_if(reads.begin(), reads.end(), [](const std::string& sql) {
        return sql.find(" s_CbZyBxDjZb a left join  s_CbZyBxTpb c") != std::string::npos;
    });
    EXPECT_EQ(archiveReads, 1);
}

TEST_F(HistoryDetail, TheFourFiltersAndTheCategoryClick)
{
    OpenOnH201("s", [](TfrmDjOld& d) {
        EXPECT_TRUE(d.rbAll->Checked());
        d.rbPass->Choose();
        EXPECT_EQ(Items(d), (std::vector<std::string>{"A1", "A2", "A5"}));
        // The click leaves the list alone but keeps category 02 focused, and rbLocal starts from
        // that focus further down.
        d.dxTLFeeType->FocusNode(d.dxTLFeeType->Items(1));
        EXPECT_EQ(Items(d), (std::vector<std::string>{"A1", "A2", "A5"})) << "a category click changes nothing here";
        d.rbUPass->Choose();
        EXPECT_EQ(Items(d), (std::vector<std::string>{"A3", "A4"}));
        d.rbLocal->Choose();
        EXPECT_EQ(Items(d), (std::vector<std::string>{"A2", "A4"}));
        // While rbLocal is chosen, a category click does filter the list anew.
        d.dxTLFeeType->FocusNode(d.dxTLFeeType->Items(0));
        EXPECT_EQ(Items(d), (std::vector<std::string>{"A1", "A3", "A5"}));
        d.rbAll->Choose();
        EXPECT_EQ(Items(d).size(), 5u);
    });
}

TEST_F(HistoryDetail, LocalWithoutAFocusedCategoryShowsNothing)
{
    OpenOnH201("s", [](TfrmDjOld& d) {
        // The dialog opens with no category focused; this is the state under test, so it is made
        // sure of first.
        ASSERT_EQ(d.dxTLFeeType->FocusedNode(), nullptr);
        d.rbLocal->Choose();
        EXPECT_EQ(d.dxTLFeeInfo->Count(), 0);
    });
}

TEST_F(HistoryDetail, StruckOffUnderApprovedUnderTheFocus)
{
    OpenOnH201("s", [](TfrmDjOld& d) {
        const int name = ColumnOf(d.dxTLFeeInfo, "dxTLFeeInfoItemName");
        // Reads the look at the moment of the call, so the same helper serves before and after the
        // focus moves. Rows count from 0, which makes A2 and A4 the odd ones.
        auto color = [&](int row) { return Look(d.dxTLFeeInfo, row, name).Color; };
        // A1 has 0.5 struck off at the second review. Its 2.0 from the first review does not
        // decide the colour, as W1-like rows without a second deduction would otherwise be marked
        // too.
        EXPECT_EQ(color(0), kStruckOff);
        EXPECT_EQ(color(1), kApproved) << "struck off and approved: the approval's colour";
        EXPECT_EQ(color(2), clWindow) << "an approval in status 1 marks nothing";
        EXPECT_EQ(color(3), kOddRow) << "no deduction recorded is not above zero";
        EXPECT_EQ(color(4), clWindow);
        EXPECT_EQ(Look(d.dxTLFeeInfo, 0, name).FontColor, clNone);
        d.dxTLFeeInfo->FocusNode(d.dxTLFeeInfo->Items(1));
        // A2 is odd, struck off, approved and now focused; the focus wins over all of these.
        EXPECT_EQ(color(1), kFocused);
        EXPECT_EQ(Look(d.dxTLFeeInfo, 1, name).FontColor, clWindow);
        d.dxTLFeeType->FocusNode(d.dxTLFeeType->Items(0));
        EXPECT_EQ(Look(d.dxTLFeeType, 0, 0).Color, kFocused);
        EXPECT_EQ(Look(d.dxTLFeeType, 1, 0).Color, kOddRow);
    });
}

TEST_F(HistoryDetail, ALegendNamesEachMarksColour)
{
    OpenOnH201("s", [](TfrmDjOld& d) {
        auto* struckOff = dynamic_cast<TLabel*>(d.FindComponent("LbMarkStruckOff"));
        auto* approved = dynamic_cast<TLabel*>(d.FindComponent("LbMarkApproved"));
        // Both labels must exist before they are dereferenced. A failed ASSERT leaves only this
        // lambda, and the rest of OpenOnH201 still runs.
        ASSERT_TRUE(struckOff && approved);
        EXPECT_EQ(struckOff->Caption(), "二审剔除");
        EXPECT_EQ(struckOff->Color(), kStruckOff);
        EXPECT_EQ(approved->Caption(), "特批");
        EXPECT_EQ(approved->Color(), kApproved);
        EXPECT_LE(approved->Left() + approved->Width(), d.btnExit->Left()) << "beside the buttons, not over them";
    });
}

// Str() writes asterisks for an amount too wide for it; such a text is not above zero.
TEST_F(HistoryDetail, ATwoFeeThatIsNoNumberMarksNothing)
{
    OpenOnH201("s", [](TfrmDjOld& d) {
        const int name = ColumnOf(d.dxTLFeeInfo, "dxTLFeeInfoItemName");
        // A1 was struck off with 0.5. Its text is overwritten in the list, not in the database,
        // and as an even row it falls back to the plain window colour.
        d.dxTLFeeInfo->Items(0)->SetValues(d.dxTLFeeInfoTwoFee->Index(), "***");
        EXPECT_EQ(Look(d.dxTLFeeInfo, 0, name).Color, clWindow);
    });
}

}  // namespace
}  // namespace mt
