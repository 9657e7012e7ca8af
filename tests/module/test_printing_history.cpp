// Reprinting from the bill history tab: the popup menu's three entries for a registration of a
// working bill (Type 1) and of an archived one (Type 2), against the engine.
#include <gtest/gtest.h>

#include "dialogs/uPrint.h"
#include "module/MHospTessel.h"
#include "test_history_common.h"
#include "test_printing_common.h"

namespace mt {
namespace {

// Reprints one stay per table family from the bill history tab and checks what reaches the report
// and which tables or procedure were asked. SetUp fills the database and writes the three
// templates before a test calls env.Show(). Reprint then focuses bill and stay and clicks the
// entry, after which Printed and PrintedLines read the report back and Sent gives the statements
// recorded since a mark. The two stays differ in card, name, fees and item text, so a value from
// the wrong family shows up as a wrong text.
class PrintingHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        InsertHistoryFixture(env.Db);
        AddPrintingReferences(env.Db);
        // A stay on working bill 2 and one on archived bill 3, each settled in its own family.
        AddSettledStay(env.Db, {.Registration = {.CoopMedCode = "W01",
                                                 .PatientName = "在用",
                                                 .TotalFee = 100,
                                                 .FreeFee = 50,
                                                 .BillCode = "320101",
                                                 .BillNo = 2},
                                .CategoryFees = {{"01", 60}}});
        // Prefix "s" puts this stay into the archive tables. Only this one has a category 03, and
        // its 70 in category 01 differs from the working stay's 60, so F1 and F3 tell which family
        // was read.
        AddSettledStay(env.Db, {.Registration = {.CoopMedCode = "A01",
                                                 .PatientName = "归档",
                                                 .TotalFee = 300,
                                                 .FreeFee = 150,
                                                 .BillCode = "320101",
                                                 .BillNo = 3},
                                .CategoryFees = {{"01", 70}, {"03", 20}},
                                .Prefix = "s"});
        // An earlier stay of the archived stay's member, still in the working tables.
        AddRegistration(
            env.Db,
            {.CoopMedCode = "A01", .DiagNo = 2, .TotalFee = 40, .FreeFee = 20, .BillCode = "320101", .BillNo = 7});
        // Each pair is a label and the field printed under it; the tests look values up by label.
        // The settlement sheet and the approval form share the list.
        const std::vector<std::pair<std::string, std::string>> lines{
            {"Name", "[PatientName]"}, {"T1", "[FTYPE01]"},          {"F1", "[FTFee01]"},
            {"F3", "[FTFee03]"},       {"Info", "[PrintInfo]"},      {"Total", "[TSumTotalFee]"},
            {"Free", "[TSumFree]"},    {"Struck", "[StruckOffFee]"}, {"Checked", "[CheckedFee]"}};
        WriteTemplate(env, "结算单.rmf", {.Title = lines});
        WriteTemplate(env, "住院审批表.rmf", {.Title = lines});
        TTemplateLines list{.Title = {{"Name", "[RMDBDataSetMain.\"PatientName\"]"}},
                            .DetailDataset = "RMDBDataSetDetail",
                            .Detail = {{"Item", "[RMDBDataSetDetail.\"ItemName\"]"}}};
        WriteTemplate(env, "费用清单.rmf", list);
        env.Db.Insert("p_BxXm", {{"ItemCode", "X1"}, {"ItemName", "青霉素"}, {"Gg", "80万单位"}});
        // The rows differ only in card and in the family letter that ends ItemName, so the printed
        // item tells which table it came from.
        for (const char* family : {"o", "s"})
            env.Db.Insert(std::string(family) + "_CbZyBxDjZb",
                          {{"OrgCode", "320101"},
                           {"CoopMedCode", family == std::string("o") ? "W01" : "A01"},
                           {"IDNo", 1},
                           {"DiagNo", 1},
                           {"FeeNo", 1},
                           {"ItemCode", "X1"},
                           {"ItemName", std::string("项目") + family},
                           {"IfPass", "1"},
                           {"YyDate", "2024-03-02"}});
    }
    // Focuses the bill, then the stay in its list, and chooses the menu entry.
    void Reprint(const char* entry, int billNo, const std::string& family, const std::string& card)
    {
        // The bill comes first, because the stay is then looked up in that bill's list.
        history.Focus(billNo, family);
        FocusCard(env, "dxTLOldBill", card);
        env.Find<TMenuItem>(entry)->Click();
    }
    // The statements sent since `from`, among the reads and procedure calls.
    std::string Sent(size_t from)
    {
        std::string text;
        for (size_t i = from; i < env.Data->Calls.size(); ++i) text += env.Data->Calls[i] + "\n";
        return text;
    }

    // Must stay ahead of history, which is built from env: members are constructed in order of
    // declaration.
    TModuleEnv env;
    THistory history{env};
};

// The archived stay is printed first and the working one after it in the same window, so the
// second half also shows that the archive choice does not linger.
TEST_F(PrintingHistory, SettlementSheetOfAnArchivedStayReadsTheArchiveTwins)
{
    env.Show();
    size_t from = env.Data->Calls.size();
    Reprint("mJxP", 3, "s", "A01");
    ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
    EXPECT_EQ(Printed(env.Ui, "Name"), "归档");
    EXPECT_EQ(Printed(env.Ui, "F1"), "70");
    EXPECT_EQ(Printed(env.Ui, "F3"), "20");
    // The blanks around the name match the whole table name, not the start of a longer one.
    EXPECT_NE(Sent(from).find(" from s_CbZyJsb "), std::string::npos);
    EXPECT_NE(Sent(from).find(" from s_CbZyJsMxb "), std::string::npos);

    from = env.Data->Calls.size();
    Reprint("mJxP", 2, "o", "W01");
    EXPECT_EQ(Printed(env.Ui, "Name"), "在用");
    EXPECT_EQ(Printed(env.Ui, "F1"), "60");
    // The shortened name covers s_CbZyJsb and s_CbZyJsMxb in one search.
    EXPECT_EQ(Sent(from).find("s_CbZyJs"), std::string::npos);
}

// The totals add the member's stays of both families: 300 + 40 = 340 for Total and 150 + 20 = 170
// for Free.
TEST_F(PrintingHistory, ApprovalFormOfAnArchivedStayAsksTheArchiveProcedureAndSumsBothFamilies)
{
    AddCompensationRule(env.Db, {"A01"});
    env.Db.AddProcedure("Pro_Zy_FeeInterFace");
    env.Db.AddProcedure("Pro_Zy_SFeeInterFace");
    env.Show();
    Reprint("mCheckP", 3, "s", "A01");
    ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
    EXPECT_EQ(env.Data->CallsOf("ExecProc:").back(),
              "ExecProc: Pro_Zy_SFeeInterFace @OrgCode='320101',@CoopMedCode='A01',@IDNo='1',@DiagNo='1',"
              "@Type='1',@Info=:Info OutPut ");
    EXPECT_EQ(Printed(env.Ui, "Name"), "归档");
    EXPECT_EQ(Printed(env.Ui, "Info"), kNothingReimbursableText);
    EXPECT_EQ(Printed(env.Ui, "Total"), "340") << "the archived stay and the working one";
    EXPECT_EQ(Printed(env.Ui, "Free"), "170");
    EXPECT_EQ(Printed(env.Ui, "F3"), "20");
}

// Reprinted after both reviews struck 25.00 off its item: the form shows the amount struck off
// and what is left beside the settlement's reimbursable fees.
TEST_F(PrintingHistory, ApprovalFormAfterBothReviewsShowsWhatTheyStruckOff)
{
    AddCompensationRule(env.Db, {"W01"});
    env.Db.AddProcedure("Pro_Zy_FeeInterFace");
    // Both reviews carry the same 25, so a printed 25 also shows that the two are not added up to
    // 50; 300 - 25 leaves the 275.
    env.Db.Exec(
        "update o_CbZyBxDjZb set Fee=300,CanFreeFee=300,KnockOffFee1=25,KnockOffFee=25 where CoopMedCode='W01'");
    env.Db.Exec("update o_CbZyBxDj set CanFreeFee=300,CheckerCode1='2001',CheckOneFee=275,CheckerCode='2002',"
                "CheckFee=275 where CoopMedCode='W01'");
    env.Show();
    Reprint("mCheckP", 2, "o", "W01");
    ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
    EXPECT_EQ(Printed(env.Ui, "Struck"), "25");
    EXPECT_EQ(Printed(env.Ui, "Checked"), "275");

    // The second review's amount becomes 40 while its reviewer is cleared, so a printed 25 can
    // only come from the first.
    env.Db.Exec("update o_CbZyBxDj set CheckerCode=null,CheckFee=0 where CoopMedCode='W01'");
    env.Db.Exec("update o_CbZyBxDjZb set KnockOffFee=40 where CoopMedCode='W01'");  // the second review not passed
    Reprint("mCheckP", 2, "o", "W01");
    EXPECT_EQ(Printed(env.Ui, "Struck"), "25") << "the first review's, which passed";
    // The item row still holds 25 and 40, yet with neither review passed both fields print empty
    // rather than 0.
    env.Db.Exec("update o_CbZyBxDj set CheckerCode1=null,CheckOneFee=0 where CoopMedCode='W01'");
    Reprint("mCheckP", 2, "o", "W01");
    EXPECT_EQ(Printed(env.Ui, "Struck"), "") << "before a review";
    EXPECT_EQ(Printed(env.Ui, "Checked"), "");
}

// The window opens without the archive procedure; the failure appears at the click, as one error
// naming it and no report.
TEST_F(PrintingHistory, MissingArchiveProcedureEndsTheApprovalForm)
{
    env.Db.AddProcedure("Pro_Zy_FeeInterFace");  // start-up looks for this one only
    env.Show();
    Reprint("mCheckP", 3, "s", "A01");
    ASSERT_EQ(env.Ui.Errors.size(), 1u);
    EXPECT_NE(env.Ui.Errors[0].find("Pro_Zy_SFeeInterFace"), std::string::npos) << env.Ui.Errors[0];
    EXPECT_TRUE(env.Ui.Reports.empty());
}

TEST_F(PrintingHistory, FeeListOfAnArchivedStayReadsTheArchiveTwins)
{
    env.Show();
    for (const auto& [billNo, family, card, item] :
         {std::tuple{3, "s", "A01", "项目s"}, std::tuple{2, "o", "W01", "项目o"}}) {
        const int type = family == std::string("s") ? 2 : 1;  // a lambda may not capture a structured binding (clang)
        // Set before Reprint, since the click opens the dialog modally and this handler plays the
        // user inside it. It refers to this pass's type, so each pass installs its own.
        env.Ui.OnModal = [&](TCustomForm& form) {
            auto& dialog = dynamic_cast<TfrmPrint&>(form);
            EXPECT_EQ(dialog.InType, type);
            dialog.btnPrint->Click();
        };
        Reprint("mFeeDetail", billNo, family, card);
        EXPECT_EQ(PrintedLines(env.Ui).back(), std::string("Item=") + item) << family;
    }
    EXPECT_TRUE(env.Ui.Errors.empty());
    EXPECT_EQ(frmPrint, nullptr);
}

// Two ways of having no stay to print: a focused bill with no stay focused in its list, and a
// focused series node. Each entry must then end without report or error.
TEST_F(PrintingHistory, EntriesDoNothingWithoutAFocusedStayOrOnASeriesNode)
{
    env.Show();
    history.Focus(3, "s");
    env.List("dxTLOldBill")->SetFocusedNode(nullptr);
    for (const char* entry : {"mJxP", "mCheckP", "mFeeDetail"}) env.Find<TMenuItem>(entry)->Click();
    history.Tree()->FocusNode(history.Tree()->Items(0));  // a series node: no Type, no stays
    for (const char* entry : {"mJxP", "mCheckP", "mFeeDetail"}) env.Find<TMenuItem>(entry)->Click();
    EXPECT_TRUE(env.Ui.Reports.empty());
    EXPECT_TRUE(env.Ui.Errors.empty());
}

}  // namespace
}  // namespace mt
