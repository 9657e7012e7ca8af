// The module's own report templates, printed through the window as a clerk prints them: what
// the pages of the settlement sheet, the approval form and the fee lists show.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "dialogs/uPrint.h"
#include "test_printing_common.h"

namespace mt {
namespace {

// The texts a page prints inside the rectangle (millimetres of the template's band), by row
// (top) and then by left edge.
std::vector<std::vector<std::string>> TextsWithin(const TRMPage& page, double top, double bottom)
{
    std::map<double, std::map<double, std::string>> rows;
    for (const TRMPageItem& item : page.Items)
        if (item.Kind == TRMPageItem::TKind::Text && item.Top >= top && item.Top < bottom)
            rows[item.Top][item.Left] = item.Text;
    std::vector<std::vector<std::string>> texts;
    for (const auto& [rowTop, cells] : rows) {
        texts.emplace_back();
        for (const auto& [left, text] : cells) texts.back().push_back(text);
    }
    return texts;
}

std::string TextStartingWith(const TRMPage& page, const std::string& head)
{
    for (const TRMPageItem& item : page.Items)
        if (item.Text.rfind(head, 0) == 0) return item.Text;
    return "<none>";
}

class ShippedForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(env.Dir.File("Module"));
        for (const auto& entry : std::filesystem::directory_iterator(MHOSP_REPORT_TEMPLATES))
            std::filesystem::copy_file(entry.path(), env.Dir.File("Module/" + entry.path().filename().string()));
        env.Db.AddInstitution("320101", "城关镇卫生院");
        AddPrintingReferences(env.Db);
        AddSettledStay(env.Db, {.Registration = {.CoopMedCode = "P01", .PatientName = "张一"},
                                .CategoryFees = {{"01", 40}, {"02", 30}, {"03", 20}, {"04", 10}}});
        env.Db.Exec("update o_CbZyBxDj set JsDate='2024-03-08' where CoopMedCode='P01'");
        SetReportMoneyFormat("0.00");
        env.Show();
    }
    void TearDown() override { SetReportMoneyFormat(savedMoneyFormat); }

    const TRMPage& Print(const std::string& button)
    {
        FocusCard(env, "dxTLUp", "P01");
        env.Find<TButton>(button)->Click();
        EXPECT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
        return env.Ui.Reports.back().Pages.at(0);
    }

    const std::string savedMoneyFormat = ReportMoneyFormat();
    TModuleEnv env;
};

TEST_F(ShippedForms, SettlementSheetShowsTheDayTheStayWasSettledNotTheDayOfPrinting)
{
    const TRMPage& page = Print("btnOutFee");
    EXPECT_EQ(TextStartingWith(page, "结算日期："), "结算日期：2024年03月08日");
}

// Eight category rows of the form, four categories of the scheme: the rows after the fourth
// print nothing, so that the amounts add up to the stay's total.
TEST_F(ShippedForms, CategoryRowsPastTheLastCategoryPrintEmpty)
{
    const std::vector<std::string> empty{"", "", "", ""};
    for (const char* button : {"btnOutFee", "btnFeeGs"}) {
        const TRMPage& page = Print(button);
        const double tableTop = 15 + 83;  // the page's top margin and the first category row
        const auto rows = TextsWithin(page, tableTop, tableTop + 8 * 7);
        ASSERT_EQ(rows.size(), 8u) << button;
        EXPECT_EQ(rows[0], (std::vector<std::string>{"西药费", "40.00", "32.00", "8.00"})) << button;
        EXPECT_EQ(rows[3], (std::vector<std::string>{"治疗费", "10.00", "8.00", "2.00"})) << button;
        for (size_t r = 4; r < 8; ++r) EXPECT_EQ(rows[r], empty) << button << " row " << r + 1;
    }
}

// A long stay's fee list runs over several pages; each names the patient and its place.
TEST_F(ShippedForms, EveryPageOfAFeeListNamesThePatientAndItsPlace)
{
    for (int i = 1; i <= 120; ++i) {
        const std::string code = "X" + std::to_string(i);
        env.Db.Insert("p_BxXm", {{"ItemCode", code}, {"ItemName", "项目" + std::to_string(i)}, {"Gg", ""}});
        env.Db.Insert("o_CbZyBxDjZb", {{"OrgCode", "320101"},
                                       {"CoopMedCode", "P01"},
                                       {"IDNo", 1},
                                       {"DiagNo", 1},
                                       {"FeeNo", i},
                                       {"ItemCode", code},
                                       {"ItemName", "项目" + std::to_string(i)},
                                       {"IfPass", "1"},
                                       {"Unit", "次"},
                                       {"Price", 2.5},
                                       {"Num", 2.0},
                                       {"Fee", 5.0},
                                       {"YyDate", i % 2 ? "2024-03-02" : "2024-03-05"}});
    }
    env.Ui.OnModal = [&](TCustomForm& form) {
        auto& dialog = dynamic_cast<TfrmPrint&>(form);
        dialog.btnPrint->Click();
        dialog.rbAll->Choose();
        dialog.btnPrint->Click();
    };
    FocusCard(env, "dxTLUp", "P01");
    env.Find<TButton>("btnFeeInfo")->Click();
    ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
    ASSERT_EQ(env.Ui.Reports.size(), 2u);
    for (const TRMPreparedReport& list : env.Ui.Reports) {
        const size_t pages = list.Pages.size();
        ASSERT_GE(pages, 2u) << list.Name;
        for (size_t n = 0; n < pages; ++n) {
            const std::string text = list.Pages[n].Text();
            EXPECT_NE(text.find("张一"), std::string::npos) << list.Name << " page " << n + 1;
            EXPECT_NE(text.find("P01"), std::string::npos) << list.Name << " page " << n + 1;
            const std::string place = "第 " + std::to_string(n + 1) + " 页 共 " + std::to_string(pages) + " 页";
            EXPECT_NE(text.find(place), std::string::npos) << list.Name << " page " << n + 1;
        }
    }
}

}  // namespace
}  // namespace mt
