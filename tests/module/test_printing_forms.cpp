// The module's own report templates, printed through the window as a clerk prints them: what
// the pages of the settlement sheet, the approval form and the fee lists show.
#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs/uPrint.h"
#include "test_printing_common.h"

namespace mt {
namespace {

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

}  // namespace
}  // namespace mt
