// The window as laid out before any start-up: geometry, tabs, and the lists whose column
// tables derive from one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>

#include "support/ModuleTestSupport.h"

namespace {

// Checks the window as built, before it is shown and thus before any service or login is involved.
// The tests read geometry, captions and column tables straight from the components, and compare
// related lists with each other where their columns are meant to agree. Several expected positions
// are reckoned from neighbouring panels, so a change to one panel's size can break checks on
// others.
TEST(MainLayout, WindowTabsAndAlignedPanels)
{
    mt::TModuleEnv env;
    TfrmMain& w = env.Window();
    EXPECT_EQ(w.BoundsRect(), (TRect{0, 51, 1024, 640}));
    EXPECT_EQ(w.Color(), clBtnFace);
    EXPECT_EQ(w.Font().Name, "宋体");
    EXPECT_EQ(w.Font().Height, -12);
    EXPECT_TRUE(w.ShowHint());
    EXPECT_FALSE(w.Visible());

    ASSERT_EQ(w.PageControl1->PageCount(), 5);
    const char* tabs[][2] = {{"TabSheet1", "未制单病人查询"},
                             {"TabSheet3", "报销制单"},
                             {"tbUp", "上报制单"},
                             {"tbBack", "退单制单"},
                             {"TabSheet2", "历史制单查询"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.PageControl1->Pages(i)->Name(), tabs[i][0]);
        EXPECT_EQ(w.PageControl1->Pages(i)->Caption(), tabs[i][1]);
    }
    EXPECT_EQ(w.PageControl1->ActivePage(), w.TabSheet3);

    // The aligned panels got their bounds: the bill bar at the bottom of tab 2, the strip
    // beside the list, the tree sides at their widths; each bevel of a panel takes a pixel
    // (Panel3 has none, Panel12 two, Panel14 one).
    EXPECT_EQ(w.Panel11->Height(), 77);
    // The bar's top plus its height meets the panel's full height, as Panel3 has no bevel to
    // subtract.
    EXPECT_EQ(w.Panel11->Top() + 77, w.Panel3->Height());
    // The 77 is the bill bar's height, and the 4 is Panel12's two bevel pixels at the top and two
    // at the bottom. The same two pixels put the strip's corner at 2, 2.
    EXPECT_EQ(w.Panel13->BoundsRect(), (TRect{2, 2, 20, w.Panel3->Height() - 77 - 4}));
    EXPECT_EQ(w.dxTLUp->Left(), 1);
    EXPECT_EQ(w.dxTLUp->Height(), w.Panel14->Height() - 2 - 22);
    EXPECT_EQ(w.Panel2->Width(), 241);
    for (TPanel* side : {w.Panel16, w.Panel22, w.Panel10}) EXPECT_EQ(side->Width(), 233);
    // The list starts after the 241 pixels of Panel2, the splitter, and the 20 pixels of the
    // caption strip.
    EXPECT_EQ(w.dxTLBxDjDetail->Left(), 241 + w.Splitter1->Width() + 20);
    EXPECT_GT(w.dxTLOldBill->Width(), 600);
}

// Walks the 26 shared columns by index. The returned list is held against the submit list and the
// history list against the returned one, and the intended differences are then pinned one by one.
// A column inserted into one list alone shifts the rest and fails here.
TEST(MainLayout, ReturnedAndHistoryListsFollowTheSubmitList)
{
    mt::TModuleEnv env;
    TdxTreeList* up = env.List("dxTLUpBill");
    TdxTreeList* back = env.List("dxTLBackBill");
    TdxTreeList* old = env.List("dxTLOldBill");
    ASSERT_EQ(up->ColumnCount(), 26);
    ASSERT_EQ(back->ColumnCount(), 26);
    // The history's own after the submit list's: formula, limit, and the payment's batch and date.
    ASSERT_EQ(old->ColumnCount(), 30);
    EXPECT_EQ(old->Columns(28)->Caption(), "拨付批次");
    EXPECT_EQ(old->Columns(29)->Caption(), "拨付日期");

    // Fields whose width in the returned list may differ from the submit list. The loop skips the
    // width comparison for them, and two of them are pinned by number further down.
    const std::string widened[] = {"TotalFee",    "CanFreeFee", "FreeFee", "InputerCode",
                                   "InputerName", "DiagNo",     "OrgCode"};
    for (int i = 0; i < 26; ++i) {
        // Takes the list's name off the column's name, so "dxTLUpBillTotalFee" leaves "TotalFee",
        // and the same field can be sought under the other prefixes.
        std::string field = up->Columns(i)->Name().substr(std::string("dxTLUpBill").size());
        // One field is spelt InterferIn in the returned and history lists. Columns are found by
        // name, so the spelling must stay as it is on both sides.
        const std::string backField = field == "InterfaceIn" ? "InterferIn" : field;
        SCOPED_TRACE(field);
        EXPECT_EQ(back->Columns(i)->Name(), "dxTLBackBill" + backField);
        EXPECT_EQ(old->Columns(i)->Name(), "dxTLOldBill" + backField);
        const TdxTreeListColumn& backColumn = *back->Columns(i);
        const TdxTreeListColumn& upColumn = *up->Columns(i);
        // typeid on references to polymorphic objects gives the class the column really has.
        // Applied to the pointers it would compare only the declared type, which is the same
        // throughout.
        EXPECT_EQ(typeid(backColumn), typeid(upColumn));
        EXPECT_EQ(back->Columns(i)->Caption(), up->Columns(i)->Caption());
        EXPECT_EQ(back->Columns(i)->Alignment(), up->Columns(i)->Alignment());
        EXPECT_EQ(back->Columns(i)->BandIndex(), up->Columns(i)->BandIndex());
        // The ID column is exempt because its width is 33 in the returned list and 35 in the
        // history.
        if (field != "ID") {
            EXPECT_EQ(old->Columns(i)->Width(), back->Columns(i)->Width());
        }
        if (std::find(std::begin(widened), std::end(widened), field) == std::end(widened)) {
            EXPECT_EQ(back->Columns(i)->Width(), up->Columns(i)->Width());
        }
    }
    EXPECT_EQ(back->ColumnByName("dxTLBackBillTotalFee")->Width(), 66);
    EXPECT_EQ(back->ColumnByName("dxTLBackBillDiagNo")->Width(), 94);
    EXPECT_EQ(back->ColumnByName("dxTLBackBillID")->Width(), 33);
    EXPECT_EQ(old->ColumnByName("dxTLOldBillID")->Width(), 35);
    EXPECT_EQ(back->ColumnByName("dxTLBackBillInterferIn")->MinWidth(), 20);
    EXPECT_NE(old->ColumnByName("dxTLOldBillInterferIn")->MinWidth(), 20) << "the grid's default";
    // The loop doesn't compare the history's alignments, so this difference is stated here: left
    // in the history, centred in the submit list.
    EXPECT_EQ(old->ColumnByName("dxTLOldBillOrgCode")->Alignment(), TAlignment::taLeftJustify);
    EXPECT_EQ(up->ColumnByName("dxTLUpBillOrgCode")->Alignment(), TAlignment::taCenter);
    for (const char* hidden :
         {"dxTLOldBillDiagNo", "dxTLOldBillOrgCode", "dxTLOldBillExpressionsID", "dxTLOldBillLimitDef"})
        EXPECT_FALSE(old->ColumnByName(hidden)->Visible()) << hidden;
    EXPECT_EQ(old->ColumnByName("dxTLOldBillID")->Sorted(), TdxSortOrder::soAscending);
}

TEST(MainLayout, FixedBandsHoldTheKeyColumnsAndOnlyTheTickTakesInput)
{
    mt::TModuleEnv env;
    struct Case {
        const char* List;
        int FixedColumns;
    };
    for (const Case& c : {Case{"dxTLUp", 8}, Case{"dxTLUpBill", 7}, Case{"dxTLBackBill", 7}, Case{"dxTLOldBill", 7}}) {
        TdxTreeList* list = env.List(c.List);
        // Has to be an ASSERT, because the next line indexes the first band.
        ASSERT_EQ(list->Bands().size(), 2u) << c.List;
        EXPECT_TRUE(list->Bands()[0].Fixed) << c.List;
        EXPECT_EQ(list->GridLineColor(), RGB(170, 170, 170)) << c.List;
        for (int i = 0; i < list->ColumnCount(); ++i) {
            // The first FixedColumns columns lie in the fixed band and the rest in the scrolling
            // one. For dxTLUp, columns 0 to 7 are in band 0 and those from 8 on in band 1.
            EXPECT_EQ(list->Columns(i)->BandIndex(), i < c.FixedColumns ? 0 : 1) << list->Columns(i)->Name();
            // Both sides are booleans, so this demands read-only for every column but dxTLUpCheck
            // and demands that dxTLUpCheck is not.
            EXPECT_EQ(list->Columns(i)->ReadOnly(), list->Columns(i)->Name() != "dxTLUpCheck")
                << list->Columns(i)->Name();
        }
    }
    EXPECT_EQ(env.List("dxTLUp")->PopupMenu(), env.Find<TPopupMenu>("pMUp"));
    EXPECT_EQ(env.List("dxTLOldBill")->PopupMenu(), env.Find<TPopupMenu>("pMPrint"));
    EXPECT_EQ(env.List("dxTLUpOrgInfo")->PopupMenu(), nullptr) << "attached only while a bill node is focused";
}

TEST(MainLayout, TreesAreBorderlessHeaderlessAndScrollOnlyVertically)
{
    mt::TModuleEnv env;
    for (const char* name : {"dxTLDjOrgInfo", "dxTLUpOrgInfo", "dxTLBackOrg", "dxTLOldOrg"}) {
        TdxTreeList* tree = env.List(name);
        EXPECT_FALSE(tree->ShowHeader()) << name;
        EXPECT_FALSE(tree->ShowBorder()) << name;
        EXPECT_EQ(tree->ScrollBars(), TScrollStyle::ssVertical) << name;
        EXPECT_EQ(tree->TreeLineColor(), clGrayText) << name;
    }
    // The detail list is no tree and is checked as the contrast: it keeps its border, has a footer
    // and scrolls both ways.
    TdxTreeList* detail = env.List("dxTLBxDjDetail");
    EXPECT_TRUE(detail->ShowFooter());
    EXPECT_TRUE(detail->ShowBorder());
    EXPECT_EQ(detail->ScrollBars(), TScrollStyle::ssBoth);
}

}  // namespace
