// The three row-drawing helpers, read through the grid's cell-look function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ModuleTestSupport.h"

namespace {

using mt::Look;

// Checks the colours, font colours and text that the grids produce for their cells. Each test
// shows the window through the fixture, replaces the rows of a real list or tree, moves the focus
// or sorts, and then asks for a cell's look. The colours expected here are written out as
// constants, so a change of palette in the module has to be repeated in them.
constexpr TColor kColor1 = 0x00FFCC99;
constexpr TColor kColor2 = 0x00EEEEEE;
constexpr TColor kColor5 = 0x00F0FFF0;

// Replaces the list's rows with one per code, in the given order.
void FillCodes(TdxTreeList* list, const std::vector<std::string>& codes)
{
    // Column names start with the name of their list, so this one suffix finds the code column in
    // each of the lists filled here.
    const int column = mt::ColumnOf(list, list->Name() + "CoopMedCode");
    list->ClearNodes();
    for (const auto& code : codes) list->Add()->SetValues(column, code);
}

class RowDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Show();
        // A fatal failure in SetUp keeps the test body from running, so no look is judged on a
        // window whose start-up broke off.
        ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
    }
    mt::TModuleEnv env;
};

TEST_F(RowDrawing, OneRowListPaintsItsRowInTheWindowColourUnlessFocused)
{
    TdxTreeList* list = env.List("dxTLUpBill");
    FillCodes(list, {"C1"});
    const int code = mt::ColumnOf(list, "dxTLUpBillCoopMedCode");
    TdxCellLook look = Look(list, 0, code);
    EXPECT_EQ(look.Color, clWindow);
    EXPECT_EQ(look.FontColor, clNone);
    EXPECT_EQ(look.Text, "C1");

    list->SetFocusedNode(list->Items(0));
    look = Look(list, 0, code);
    EXPECT_EQ(look.Color, kColor1);
    EXPECT_EQ(look.FontColor, clWindow);
}

TEST_F(RowDrawing, FocusedRowShowsColor1OnOddAndEvenIndexes)
{
    for (const char* name : {"dxTLUp", "dxTLUpBill", "dxTLBackBill", "dxTLOldBill"}) {
        TdxTreeList* list = env.List(name);
        FillCodes(list, {"C1", "C2", "C3"});
        // Focus on row 1 covers an odd index and focus on row 2 an even one.
        for (int focused : {1, 2}) {
            list->SetFocusedNode(list->Items(focused));
            for (int row = 0; row < 3; ++row) {
                // Focus goes before striping. With row 1 focused, rows 0 to 2 are clWindow,
                // kColor1, clWindow; with row 2 focused they are clWindow, kColor2, kColor1.
                const TColor expected = row == focused ? kColor1 : row % 2 == 0 ? clWindow : kColor2;
                EXPECT_EQ(Look(list, row, 2).Color, expected) << name << " row " << row << ", focus " << focused;
                EXPECT_EQ(Look(list, row, 2).FontColor, row == focused ? clWindow : clNone) << name;
            }
        }
    }
}

TEST_F(RowDrawing, TreesMarkOnlyTheFocusedNode)
{
    for (const char* name : {"dxTLDjOrgInfo", "dxTLUpOrgInfo", "dxTLBackOrg", "dxTLOldOrg"}) {
        TdxTreeList* tree = env.List(name);
        tree->ClearNodes();
        TdxTreeListNode* series = tree->Add();
        series->SetValues(0, "(320101)城关镇卫生院");
        TdxTreeListNode* bill = series->AddChild();
        bill->SetValues(0, "2024-02-20");
        // The focus sits on the child, so the parent has to keep the plain tree colour although
        // its branch holds the focused node.
        tree->SetFocusedNode(bill);
        EXPECT_EQ(tree->CellLook(series, 0).Color, kColor5) << name;
        EXPECT_EQ(tree->CellLook(bill, 0).Color, kColor1) << name;
        EXPECT_EQ(tree->CellLook(bill, 0).FontColor, clWindow) << name;
    }
}

TEST_F(RowDrawing, RowNumbersFollowTheNodesAfterAHeaderSort)
{
    for (const char* name : {"dxTLUp", "dxTLUpBill", "dxTLBackBill", "dxTLOldBill"}) {
        TdxTreeList* list = env.List(name);
        FillCodes(list, {"C3", "C1", "C2"});
        const int id = mt::ColumnOf(list, std::string(name) + "ID");
        list->Items(0)->SetValues(id, "99");  // whatever the column holds, the number is drawn
        // The click sorts C3, C1, C2 into C1, C2, C3. The row holding 99 ends up last and must be
        // drawn as 3, which shows that the number comes from the present position and not from the
        // cell's value.
        list->HeaderClick(mt::ColumnOf(list, std::string(name) + "CoopMedCode"));
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(mt::Cell(list, row, std::string(name) + "CoopMedCode"), "C" + std::to_string(row + 1)) << name;
            EXPECT_EQ(Look(list, row, id).Text, std::to_string(row + 1)) << name;
        }
    }
}

}  // namespace
