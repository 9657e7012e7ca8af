// Tab 2, "报销制单": the list, ticks and totals, the popup menu, the institution code search.
#include "test_billmaking_common.h"

namespace mt {
namespace {

// Runs the bill-making tab in a shown window over a fixture database and checks which stays it
// lists, how ticks feed the count and totals, and how the code box calls the search. The standard
// rows go in before each test; the test then adds rows or parameters of its own and calls
// env.Show(), so whatever the list should reflect must be in place before that call. The tab
// helper keeps a reference to env, which is why env is declared first. The derived fixture shows
// the window in its own SetUp, so its tests start at the keys.
class BillMakingTab : public ::testing::Test {
protected:
    void SetUp() override { InsertStandardFixture(env.Db); }
    TModuleEnv env;
    TBillMaking tab{env};
};

TEST_F(BillMakingTab, ListsEveryDischargedStayWithoutABill)
{
    env.Show();
    std::vector<std::string> cards = ColumnTexts(tab.List(), "dxTLUpCoopMedCode");
    // Sorted here so that the test pins which stays are listed, not their order.
    std::sort(cards.begin(), cards.end());
    EXPECT_EQ(cards, (std::vector<std::string>{"C001", "C002", "C101"}));  // not C003 (in hospital), not C004 (billed)
    TdxTreeListNode* row = tab.Row("C002");
    EXPECT_EQ(row->Strings(ColumnOf(tab.List(), "dxTLUpOrgCode")), "320101");
    // The cell holds the amount padded to 15 characters, while the drawn text carries the money
    // format, so the two are checked apart.
    EXPECT_EQ(row->Strings(ColumnOf(tab.List(), "dxTLUpTotalFee")), "         250.50");
    EXPECT_EQ(Look(tab.List(), row->Index(), ColumnOf(tab.List(), "dxTLUpTotalFee")).Text, "￥250.50");
    EXPECT_TRUE(row->Values(ColumnOf(tab.List(), "dxTLUpCheck")).IsNull());
    // Before the first tick the count is empty text, not "0"; unticking is what brings it to "0".
    EXPECT_EQ(tab.Count(), "");
    EXPECT_EQ(tab.Total(), 0);
}

TEST_F(BillMakingTab, GrantedInstitutionsOnlyWithIsBillAll2)
{
    env.Func->Params["isBillAll"] = "2";
    // The grant is a chain: user u01 has role R1, R1 holds right 01 of subsystem 1 with IsBillAll
    // 2, and the check list gives that role and right institution 320102. Only C101 is left.
    env.Db.Insert("r_UserRights", {{"UserCode", "u01"}, {"RoleCode", "R1"}});
    env.Db.Insert("r_RoleItem", {{"RoleCode", "R1"}, {"SubSysCode", "1"}, {"RightCode", "01"}, {"IsBillAll", "2"}});
    env.Db.Insert("r_SubSysInfo", {{"SubSysCode", "1"}});
    env.Db.Insert(
        "r_BillCheckList",
        {{"RoleCode", "R1"}, {"RightCode", "01"}, {"SubSysCode", "1"}, {"OrgCode", "320102"}, {"BillCheck", "1"}});
    env.Show();
    EXPECT_EQ(ColumnTexts(tab.List(), "dxTLUpCoopMedCode"), (std::vector<std::string>{"C101"}));
}

TEST_F(BillMakingTab, TickAndUntickKeepTheTotalsOfTheTickedRows)
{
    env.Show();
    tab.Tick("C002");
    EXPECT_EQ(tab.TickOf("C002"), "1");
    EXPECT_EQ(tab.Count(), "1");
    EXPECT_DOUBLE_EQ(tab.Total(), 250.5);
    EXPECT_DOUBLE_EQ(tab.CanFee(), 200.25);
    EXPECT_DOUBLE_EQ(tab.FreeFee(), 120);
    // The totals add up over ticked rows: 250.5 for C002 plus 100 for C001 gives 350.5.
    tab.Tick("C001");
    EXPECT_EQ(tab.Count(), "2");
    EXPECT_DOUBLE_EQ(tab.Total(), 350.5);
    // A second toggle writes "2" instead of going back to null, so a tick cell has three states:
    // null, "1" and "2".
    tab.Tick("C002");
    EXPECT_EQ(tab.TickOf("C002"), "2");
    EXPECT_EQ(tab.Count(), "1");
    EXPECT_DOUBLE_EQ(tab.Total(), 100);
    EXPECT_DOUBLE_EQ(tab.CanFee(), 80);
    EXPECT_TRUE(tab.Row("C101")->Values(ColumnOf(tab.List(), "dxTLUpCheck")).IsNull())
        << "a row never ticked holds no tick value and is not counted";
}

TEST_F(BillMakingTab, TickAllAndUntickAllFromThePopupMenu)
{
    env.Show();
    env.Find<TMenuItem>("mCheck")->Click();
    for (const char* card : {"C001", "C002", "C101"}) EXPECT_EQ(tab.TickOf(card), "1");
    EXPECT_EQ(tab.Count(), "3");
    EXPECT_DOUBLE_EQ(tab.Total(), 450.5);
    // Unticking all leaves "2" in each row and the count at "0", unlike the null cells and empty
    // count of a fresh list.
    env.Find<TMenuItem>("mUnCheck")->Click();
    for (const char* card : {"C001", "C002", "C101"}) EXPECT_EQ(tab.TickOf(card), "2");
    EXPECT_EQ(tab.Count(), "0");
    EXPECT_DOUBLE_EQ(tab.Total(), 0);
}

TEST_F(BillMakingTab, TickAllOnAnEmptyListChangesNothing)
{
    // Without a discharge date no stay qualifies, which empties the list; it has to run before the
    // window is shown.
    env.Db.Exec(" update o_CbZyBxDj set OutDate=null ");
    env.Show();
    ASSERT_EQ(tab.List()->Count(), 0);
    env.Find<TMenuItem>("mCheck")->Click();
    env.Find<TMenuItem>("mUnCheck")->Click();
    EXPECT_EQ(tab.Count(), "");
    EXPECT_DOUBLE_EQ(tab.Total(), 0);
    EXPECT_TRUE(env.Ui.Errors.empty());
}

TEST_F(BillMakingTab, SortingKeepsTheTicksWithTheirStays)
{
    env.Show();
    tab.Tick("C002");
    tab.List()->HeaderClick(ColumnOf(tab.List(), "dxTLUpCoopMedCode"));
    // The second click on the same header turns the order descending. C002 is in the middle either
    // way, so its row is found at index 1 below.
    tab.List()->HeaderClick(ColumnOf(tab.List(), "dxTLUpCoopMedCode"));
    EXPECT_EQ(ColumnTexts(tab.List(), "dxTLUpCoopMedCode"), (std::vector<std::string>{"C101", "C002", "C001"}));
    EXPECT_EQ(tab.TickOf("C002"), "1");
    EXPECT_EQ(Cell(tab.List(), 1, "dxTLUpID"), "2");
}

// The module lays the code box out disabled; the search runs whenever the box takes a key.
class CodeSearchKeys : public BillMakingTab {
protected:
    void SetUp() override
    {
        BillMakingTab::SetUp();
        // The quote in the area code shows that it is doubled in the search condition: 32'01
        // becomes 32''01.
        env.Func->Params["AreaCode"] = "32'01";
        env.Code->Values = {{"医疗服务单位代码", "320102"}, {"医疗服务单位名称", "东风乡卫生院"}};
        env.Show();
        box = env.Find<TEdit>("edtOrgCode");
        box->SetEnabled(true);
    }
    TEdit* box = nullptr;
};

TEST_F(CodeSearchKeys, ALetterOpensTheSearchInTheGivenOrderAndTakesTheChoice)
{
    // KeyDown gives back the key as the handler left it: the letter passes through, whereas a
    // swallowed key comes back as 0.
    EXPECT_EQ(box->KeyDown('A'), 'A');
    EXPECT_EQ(env.Code->Calls,
              (std::vector<std::string>{"Init", "Table=p_ylfwdw", "Where= OrgCode like '32''01%'",
                                        "OrderBy=", "FieldList=OrgCode as 医疗服务单位代码,OrgName as 医疗服务单位名称",
                                        "CustomField=OrgCode", "CodeType=SRM", "Code=A", "SetPosition(0,-2,18)", "Show",
                                        "GetCodeValue(医疗服务单位代码)", "GetCodeValue(医疗服务单位名称)"}));
    EXPECT_EQ(box->Text(), "320102");
    EXPECT_EQ(env.Find<TEdit>("edtOrgName")->Text(), "东风乡卫生院");
    EXPECT_TRUE(box->Focused());
}

TEST_F(CodeSearchKeys, DeleteAndBackspaceAreSwallowedAndModifiersDoNothing)
{
    EXPECT_EQ(box->KeyDown(VK_DELETE), 0);
    EXPECT_EQ(box->KeyDown(VK_BACK), 0);
    for (uint16_t key : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_ESCAPE}) EXPECT_EQ(box->KeyDown(key), key);
    // Enter searches only when the box is empty; here it holds 320101, so the call log stays
    // empty.
    box->KeyDown(VK_RETURN);  // the box holds the login's code
    EXPECT_TRUE(env.Code->Calls.empty());
    EXPECT_EQ(box->Text(), "320101");
}

TEST_F(CodeSearchKeys, EnterInAnEmptyBoxSearchesWithACarriageReturn)
{
    box->SetText("");
    box->KeyDown(VK_RETURN);
    // Guards the index below: the code is the eighth entry of the log, after the table, condition
    // and field settings.
    ASSERT_GE(env.Code->Calls.size(), 8u);
    EXPECT_EQ(env.Code->Calls[7], "Code=\r");
}

}  // namespace
}  // namespace mt
