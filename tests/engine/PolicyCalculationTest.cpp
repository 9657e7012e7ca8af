// The policy's worked examples through the calculation alone, and the reckoning it prints.
#include <gtest/gtest.h>

#include "PolicyCases.h"

namespace {

using compensation::MoneyText;

class PolicyCase : public ::testing::TestWithParam<policycases::TCase> {};

TEST_P(PolicyCase, EachStayOfTheYearGetsThePolicysAmounts)
{
    const policycases::TCase& c = GetParam();
    std::vector<compensation::PolicyStay> stays;
    for (const auto& s : c.Stays)
        stays.push_back({policycases::ItemsOf(s), compensation::StayKindOf(s.Kind), s.IllCode, c.HouseholdCategory});
    const auto reckoned = compensation::ReckonYear(policycases::CountyPolicy(), stays);
    ASSERT_EQ(reckoned.size(), c.Stays.size());
    for (size_t i = 0; i < reckoned.size(); ++i) {
        SCOPED_TRACE("stay " + std::to_string(i + 1));
        const auto& want = c.Stays[i];
        EXPECT_EQ(MoneyText(reckoned[i].Amount), MoneyText(want.Basic));
        EXPECT_EQ(MoneyText(reckoned[i].Serious.Amount), MoneyText(want.Serious));
        EXPECT_EQ(MoneyText(reckoned[i].Assistance.Amount), MoneyText(want.Assistance));
        EXPECT_EQ(MoneyText(reckoned[i].Total), MoneyText(want.Basic + want.Serious + want.Assistance));
    }
}

INSTANTIATE_TEST_SUITE_P(County, PolicyCase, ::testing::ValuesIn(policycases::Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PolicyCalculation, PrintsEveryLayerWithItsReckoning)
{
    compensation::PolicyStay stay{policycases::ItemsOf({60200, 0, 0, "1", "", 0, 0, 0}),
                                  compensation::StayKind::Ordinary, "", "低保"};
    const compensation::Reckoning r = compensation::ReckonStayOfYear(policycases::CountyPolicy(), stay, {});
    EXPECT_EQ(compensation::PrintText(r),
              "可报销费用60200.00元，起付线200.00元，分段补偿比例0.00元以上70%、5000.00元以上75%、20000.00元以上80%，"
              "本次补偿46750.00元；封顶线60000.00元，本年此前已补偿0.00元，尚余13250.00元。"
              "大病保险：本年累计自付13450.00元，起付线10000.00元，分段补偿比例0.00元以上50%、50000.00元以上60%、"
              "100000.00元以上70%，本次补偿1725.00元；封顶线200000.00元，本年此前已补偿0.00元，尚余198275.00元。"
              "医疗救助（低保）：自付11725.00元，救助比例60%，本次救助7035.00元；封顶线20000.00元，本年此前已救助"
              "0.00元，尚余12965.00元。合计补偿55510.00元。");
    stay.IllCode = "K35";
    stay.HouseholdCategory.clear();
    const compensation::Reckoning fixed = compensation::ReckonStayOfYear(policycases::CountyPolicy(), stay, {});
    EXPECT_NE(
        compensation::PrintText(fixed).find("单病种定额（K35）3000.00元，个人定额自付600.00元，本次补偿2400.00元"),
        std::string::npos);
}

}  // namespace
