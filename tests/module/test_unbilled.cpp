// Tab 1, "未制单病人查询": the institutions with unbilled registrations and their registrations.
#include "test_billmaking_common.h"

#include "dialogs/uDjDetail.h"
#include "module/MHospTessel.h"

namespace mt {
namespace {

constexpr TColor kGreen = 0x004ECB5E;
constexpr TColor kOrange = 0x000080FF;
constexpr TColor kFocused = 0x00FFCC99;  // "Color-1" of the fake login
constexpr TColor kOddRow = 0x00EEEEEE;   // "Color-2"

// SetUp fills the database but does not show the window. Each test can therefore change rows or
// parameters first and then call env.Show(), which loads the tab.
class UnbilledTab : public ::testing::Test {
protected:
    void SetUp() override { InsertStandardFixture(env.Db); }
    TdxTreeList* Tree() { return env.List("dxTLDjOrgInfo"); }
    TdxTreeList* List() { return env.List("dxTLBxDjDetail"); }
    TModuleEnv env;
};

void GrantBilling(TFixtureDb& db, const std::string& user, const std::string& orgCode)
{
    db.Insert("r_UserRights", {{"UserCode", user}, {"RoleCode", "R" + orgCode}});
    db.Insert("r_RoleItem",
              {{"RoleCode", "R" + orgCode}, {"SubSysCode", "1"}, {"RightCode", "01"}, {"IsBillAll", "2"}});
    db.Insert("r_BillCheckList", {{"RoleCode", "R" + orgCode},
                                  {"RightCode", "01"},
                                  {"SubSysCode", "1"},
                                  {"OrgCode", orgCode},
                                  {"BillCheck", "1"}});
}

TEST_F(UnbilledTab, AllInstitutionsListEveryUnitWithAnUnbilledStayAndTheFirstUnitsStays)
{
    // Has no registrations, so it must not appear in the tree.
    env.Db.AddInstitution("320103", "无登记卫生院");
    env.Show();
    EXPECT_EQ(ColumnTexts(Tree(), "dxTLDjOrgInfoOrgCode"),
              (std::vector<std::string>{"(320101)城关镇卫生院", "(320102)东风乡卫生院"}));
    EXPECT_EQ(Tree()->Items(0)->Strings(1), "320101");
    EXPECT_EQ(Tree()->Items(0)->ImageIndex(), 0);
    EXPECT_EQ(Tree()->Items(0)->SelectedIndex(), 0);
    // Latest discharges first, the stay still in hospital last; the billed stay C004 is not listed.
    EXPECT_EQ(ColumnTexts(List(), "dxTLBxDjDetailCoop"), (std::vector<std::string>{"C002", "C001", "C003"}));
    // The stay without a discharge date shows an empty date cell and a ticked box; a discharged
    // stay has the box clear.
    EXPECT_EQ(Cell(List(), 2, "dxTLBxDjDetailOutDate"), "");
    EXPECT_TRUE(Look(List(), 2, ColumnOf(List(), "dxTLBxDjDetailIsZy")).Checked);
    EXPECT_FALSE(Look(List(), 0, ColumnOf(List(), "dxTLBxDjDetailIsZy")).Checked);
    // The ID column numbers the rows from 1 in the order shown and is not a key of the
    // registration.
    EXPECT_EQ(Cell(List(), 0, "dxTLBxDjDetailID"), "1");
    EXPECT_EQ(Cell(List(), 2, "dxTLBxDjDetailID"), "3");
    EXPECT_EQ(Cell(List(), 0, "dxTLBxDjDetailTotalFee"), "￥250.50");
    EXPECT_EQ(Cell(List(), 0, "dxTLBxDjDetailExpKind"), "普通住院");
    EXPECT_EQ(Cell(List(), 0, "dxTLBxDjDetailAge"), "40岁");

    // Moving the focus in the tree reloads the list for that institution, with no further call
    // needed.
    Tree()->FocusNode(Tree()->Items(1));
    EXPECT_EQ(ColumnTexts(List(), "dxTLBxDjDetailCoop"), (std::vector<std::string>{"C101"}));
}

// With "isBillAll" at "2" the tree is limited to granted institutions. The second grant belongs to
// another user and must not bring 320101 in, even though that institution has unbilled stays. The
// parameter and the grants are in place before the window is shown, because showing it loads the
// tree.
TEST_F(UnbilledTab, GrantedInstitutionsOnlyThoseOfTheUsersBillingRights)
{
    env.Func->Params["isBillAll"] = "2";
    GrantBilling(env.Db, "u01", "320102");
    GrantBilling(env.Db, "someone-else", "320101");
    env.Db.Insert("r_SubSysInfo", {{"SubSysCode", "1"}});
    env.Show();
    EXPECT_EQ(ColumnTexts(Tree(), "dxTLDjOrgInfoOrgCode"), (std::vector<std::string>{"(320102)东风乡卫生院"}));
    EXPECT_EQ(ColumnTexts(List(), "dxTLBxDjDetailCoop"), (std::vector<std::string>{"C101"}));
}

TEST_F(UnbilledTab, AnEmptyTreeEmptiesTheList)
{
    env.Show();
    ASSERT_EQ(List()->Count(), 3);
    // Putting every registration on a bill leaves nothing unbilled. Hiding and showing the window
    // makes the tab read again, and the three rows seen before must not linger in the list.
    env.Db.Exec(" update o_CbZyBxDj set BillCode='320101',BillNo=1 ");
    env.Window().Hide();
    env.Show();
    EXPECT_EQ(Tree()->Count(), 0);
    EXPECT_EQ(List()->Count(), 0);
    EXPECT_TRUE(env.Ui.Errors.empty());
}

TEST_F(UnbilledTab, TodaysAdmissionsGreenAndDischargesOrangeOverStripesAndFocus)
{
    const std::string today = DateToStr(Date());
    env.Db.Exec(" delete from o_CbZyBxDj ");
    AddRegistration(env.Db, {.CoopMedCode = "OUT", .InDate = "2024-01-01", .OutDate = "2099-01-03"});
    AddRegistration(env.Db, {.CoopMedCode = "BOTH", .InDate = today, .OutDate = today});
    AddRegistration(env.Db, {.CoopMedCode = "PLAIN", .InDate = "2024-01-01", .OutDate = "2024-01-02"});
    AddRegistration(env.Db, {.CoopMedCode = "IN", .InDate = today, .OutDate = ""});
    AddRegistration(env.Db, {.CoopMedCode = "OLD", .InDate = "2023-01-01", .OutDate = "2023-01-02"});
    env.Show();
    ASSERT_EQ(ColumnTexts(List(), "dxTLBxDjDetailCoop"),
              (std::vector<std::string>{"OUT", "BOTH", "PLAIN", "OLD", "IN"}));
    const int name = ColumnOf(List(), "dxTLBxDjDetailPatient");
    EXPECT_EQ(Look(List(), 0, name).Color, clWindow);  // even row, nothing today
    EXPECT_EQ(Look(List(), 1, name).Color, kOrange);   // admitted and discharged today
    EXPECT_EQ(Look(List(), 3, name).Color, kOddRow);
    EXPECT_EQ(Look(List(), 4, name).Color, kGreen);
    EXPECT_EQ(Look(List(), 0, name).FontColor, clNone);

    List()->FocusNode(List()->Items(1));
    EXPECT_EQ(Look(List(), 1, name).Color, kOrange);
    EXPECT_EQ(Look(List(), 1, name).FontColor, clWindow);
    List()->FocusNode(List()->Items(2));
    EXPECT_EQ(Look(List(), 2, name).Color, kFocused);
    List()->FocusNode(List()->Items(4));
    EXPECT_EQ(Look(List(), 4, name).Color, kGreen);
}

// Mended: SQLite's date columns kept a time of day written with the date (as getdate() gives
// it), so a stay admitted today was not today's; the server's date columns drop it.
TEST_F(UnbilledTab, AStayWrittenWithATimeOfDayIsTodaysAsOneWrittenWithout)
{
    const std::string today = DateToStr(Date());
    env.Db.Exec(" delete from o_CbZyBxDj ");
    AddRegistration(env.Db, {.CoopMedCode = "BOTH", .InDate = "2024-01-01", .OutDate = "2024-01-02"});
    AddRegistration(env.Db, {.CoopMedCode = "IN", .InDate = "2024-01-01", .OutDate = ""});
    // As other systems write them: today with the time of day.
    env.Db.OpenAnother()->Exec(" update o_CbZyBxDj set InDate='" + today + " 10:30:15.250' ");
    // The admission update above hits both stays, this one just BOTH. IN keeps its empty discharge
    // date and so must turn green, not orange.
    env.Db.OpenAnother()->Exec(" update o_CbZyBxDj set OutDate='" + today + " 23:59:59' where CoopMedCode='BOTH' ");
    env.Show();
    ASSERT_EQ(ColumnTexts(List(), "dxTLBxDjDetailCoop"), (std::vector<std::string>{"BOTH", "IN"}));
    const int name = ColumnOf(List(), "dxTLBxDjDetailPatient");
    EXPECT_EQ(Look(List(), 0, name).Color, kOrange);
    EXPECT_EQ(Look(List(), 1, name).Color, kGreen);
    EXPECT_EQ(Cell(List(), 1, "dxTLBxDjDetailInDate"), today);
    // Compares the stored value with today's ten-character date. A count of 2 shows that the time
    // of day is gone from the table itself and not merely from the display.
    EXPECT_EQ(env.Db.Scalar(" select count(*) from o_CbZyBxDj where InDate=convert(varchar(10),getdate(),126) "), "2");
}

TEST_F(UnbilledTab, DoubleClickOpensTheStaysDetailAndFreesItAfterwards)
{
    env.Show();
    std::vector<std::string> keys;
    // Runs while the dialog is open. The keys are copied out here because the dialog no longer
    // exists after the double click returns. The cast to a reference throws if some other form was
    // opened.
    env.Ui.OnModal = [&](TCustomForm& form) {
        auto& dialog = dynamic_cast<TfrmDjDetail&>(form);
        keys = {dialog.InOrgCode, dialog.InCoopMedCode, dialog.InIDNo, dialog.InDiagNo};
    };
    List()->DblClickNode(RowWith(List(), "dxTLBxDjDetailCoop", "C003"));
    EXPECT_EQ(keys, (std::vector<std::string>{"320101", "C003", "2", "1"}));
    // The global pointer is cleared along with the dialog, so later code does not find a stale
    // form behind it.
    EXPECT_EQ(frmDjDetail, nullptr);
}

// With every registration billed there is no row to take keys from. The double click goes to the
// list itself, since there is no node to click, and no dialog may open.
TEST_F(UnbilledTab, DoubleClickOnAnEmptyListOpensNothing)
{
    env.Db.Exec(" update o_CbZyBxDj set BillCode='320101',BillNo=1 ");
    env.Show();
    bool opened = false;
    env.Ui.OnModal = [&](TCustomForm&) { opened = true; };
    List()->DblClick();
    EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace mt
