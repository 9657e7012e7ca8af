// The county policy's worked examples: each case a member's year of stays, in order, with the
// amounts of each layer the policy's own reckoning gives them.
//
// The policy (2026, level 1): 起付线 200; 0-5,000 above it at 70 %, 5,000-20,000 at 75 %,
// above at 80 %; 封顶线 60,000. 乙类 after a 10 % self-paid share, 丙类 not at all. Referral (2)
// with a deductible of 500, out-of-county (3) with 1,000 at a single 50 %; from the second stay
// of the year a deductible of 100 where it is lower. 单病种定额: K35 a total of 3,000 of which the
// member pays 600, O80 (normal delivery) 800 from the fund, O82 (caesarean) 1,500. 大病保险 from
// 10,000 of the year's self-paid amount: 0-50,000 above it at 50 %, 50,000-100,000 at 60 %, above
// at 70 %, up to 200,000 a year. 医疗救助: 低保 60 % up to 20,000, 特困 100 % up to 50,000.
#pragma once

#include <vector>

#include "compensation/Policy.h"

namespace policycases {

// One hospital stay and what it must yield. The three expected amounts are for this stay alone,
// not the year so far, but they depend on the stays before it in the same case: two stays of
// 50,200 give Basic 38,750 and then only 21,250, the rest of the 60,000 cap.
struct TStay {
    // Whole fees, before the class B share is taken off. 3,200 of class B counts as 2,880, less
    // the deductible of 200 is 2,680, and 70 % of that is 1,876.
    double ClassA, ClassB, ClassC;  // the reimbursable fees of each class
    const char* Kind;               // 1 ordinary, 2 referral, 3 out-of-county
    // Empty for no diagnosis. A code without an entry in Fixed, such as J18, is reckoned by the
    // bands like an empty one.
    const char* IllCode;
    double Basic, Serious, Assistance;
};

// The order of Stays is part of the case, since the later deductible, the caps and the Serious
// amount all depend on the stays before. A HouseholdCategory that has no entry in
// AssistanceByCategory, empty or 一般, expects no assistance.
struct TCase {
    const char* Name;
    const char* HouseholdCategory;
    std::vector<TStay> Stays;
};

inline compensation::Policy CountyPolicy()
{
    compensation::Policy p;
    // The bands start at amounts counted above the deductible, not at fees. A fee of 20,201 leaves
    // 20,001: 5,000 at 70 % is 3,500, 15,000 at 75 % is 11,250 and the last 1 at 80 % is 0.80,
    // together 14,750.80.
    p.Basic = {200, {{0, 0.70}, {5000, 0.75}, {20000, 0.80}}, 60000};
    p.ClassBSelfShare = 0.10;
    // Without a ratio of its own a referral keeps the bands: 10,500 less 500 is 10,000, which
    // gives 3,500 + 3,750 = 7,250.
    p.Kinds[compensation::StayKind::Referral] = {500, {}};
    // The single ratio replaces the bands for the whole amount: 30,000 less 1,000 is 29,000, and
    // half of it is 14,500.
    p.Kinds[compensation::StayKind::OutOfCounty] = {1000, 0.50};
    // It replaces the deductible of the stay's own kind, so a later out-of-county stay of 3,000
    // gives 2,900 at 50 %, which is 1,450. A stay with a fixed payment counts as the first of the
    // year too.
    p.LaterStayDeductible = 100;
    // The fund pays the total, or the fee where that is lower, less the member's share: 2,400 for
    // a fee of 3,500, but 1,900 for 2,500. Class C fees count towards the fee here.
    p.Fixed["K35"] = {0, 3000, 600};
    // The payment never exceeds the fee: a delivery of 600 gets 600, not 800. What is left of the
    // Basic cap limits fixed payments as well.
    p.Fixed["O80"] = {800, 0, 0};
    p.Fixed["O82"] = {1500, 0, 0};
    // Reckoned on the year to date, less what earlier stays were paid. Two stays of 50,200 leave
    // 11,450 and 28,950 after Basic: the first gets 50 % of 1,450, which is 725, the second 50 %
    // of 30,400 less 725, which is 14,475. Class C fees do not count.
    p.Serious = compensation::Layer{10000, {{0, 0.50}, {50000, 0.60}, {100000, 0.70}}, 200000};
    // The ratio applies to what Basic and Serious leave of the stay: 30,200 less 22,830 and 2,410
    // is 4,960, and 60 % of it is 2,976.
    p.AssistanceByCategory["低保"] = {0.60, 20000};
    p.AssistanceByCategory["特困"] = {1.00, 50000};
    return p;
}

// Turns a stay into the fee items the policy is reckoned on, at most one for each class and none
// at all when every fee is zero.
inline std::vector<compensation::Item> ItemsOf(const TStay& s)
{
    std::vector<compensation::Item> items;
    // The fee goes into both amounts of the item, and a class without a fee adds no item, rather
    // than one of zero.
    const auto add = [&](const char* type, double fee, const char* cls) {
        if (fee > 0) items.push_back({type, fee, fee, false, true, cls});
    };
    add("01", s.ClassA, "甲");
    add("02", s.ClassB, "乙");
    add("03", s.ClassC, "丙");
    return items;
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference and pointers to the names in it.
inline const std::vector<TCase>& Cases()
{
    // The rows fill TCase and TStay by position, so a field added or moved in either shifts every
    // row. Amounts are exact to the cent, with halves rounded up: 200.05 leaves 0.05 above the
    // deductible, 70 % of it is 0.035, and the case expects 0.04.
    static const std::vector<TCase> cases = {
        {"BelowTheDeductible", "", {{150, 0, 0, "1", "", 0.00, 0.00, 0}}},
        {"AtTheDeductible", "", {{200, 0, 0, "1", "", 0.00, 0.00, 0}}},
        {"FirstBandOnly", "", {{1200, 0, 0, "1", "", 700.00, 0.00, 0}}},
        {"FirstBandFull", "", {{5200, 0, 0, "1", "", 3500.00, 0.00, 0}}},
        {"OneCentIntoTheSecondBand", "", {{5200.01, 0, 0, "1", "", 3500.01, 0.00, 0}}},
        {"SecondBandFull", "", {{20200, 0, 0, "1", "", 14750.00, 0.00, 0}}},
        {"IntoTheThirdBand", "", {{20201, 0, 0, "1", "", 14750.80, 0.00, 0}}},
        {"AllThreeBands", "", {{45200, 0, 0, "1", "", 34750.00, 225.00, 0}}},
        {"HalfCentRoundsUp", "", {{200.05, 0, 0, "1", "", 0.04, 0.00, 0}}},
        {"ClassBAfterItsSelfPaidShare", "", {{0, 3200, 0, "1", "", 1876.00, 0.00, 0}}},
        {"ClassBShareRoundedToTheCent", "", {{1000, 333.35, 0, "1", "", 770.01, 0.00, 0}}},
        {"ClassCNotAtAll", "", {{1200, 0, 800, "1", "", 700.00, 0.00, 0}}},
        {"OnlyClassC", "", {{0, 0, 5000, "1", "", 0.00, 0.00, 0}}},
        {"AllThreeClasses", "", {{4000, 2000, 1000, "1", "", 3950.00, 0.00, 0}}},
        {"ClassBAcrossTheFirstBand", "", {{0, 6000, 0, "1", "", 3650.00, 0.00, 0}}},
        {"ReferralOwnDeductible", "", {{1200, 0, 0, "2", "", 490.00, 0.00, 0}}},
        {"ReferralBelowItsDeductible", "", {{450, 0, 0, "2", "", 0.00, 0.00, 0}}},
        {"ReferralKeepsTheBands", "", {{10500, 0, 0, "2", "", 7250.00, 0.00, 0}}},
        {"OutOfCountyOwnRatio", "", {{3000, 0, 0, "3", "", 1000.00, 0.00, 0}}},
        {"OutOfCountyNoBands", "", {{30000, 0, 0, "3", "", 14500.00, 2750.00, 0}}},
        {"OutOfCountyWithClasses", "", {{2000, 1000, 500, "3", "", 950.00, 0.00, 0}}},
        {"SecondStayLowerDeductible",
         "",
         {{1200, 0, 0, "1", "", 700.00, 0.00, 0}, {1200, 0, 0, "1", "", 770.00, 0.00, 0}}},
        {"ThirdStayLowerDeductibleToo",
         "",
         {{1200, 0, 0, "1", "", 700.00, 0.00, 0},
          {800, 0, 0, "1", "", 490.00, 0.00, 0},
          {600, 0, 0, "1", "", 350.00, 0.00, 0}}},
        {"SecondStayReferralTakesTheLower",
         "",
         {{1200, 0, 0, "1", "", 700.00, 0.00, 0}, {1200, 0, 0, "2", "", 770.00, 0.00, 0}}},
        {"SecondStayOutOfCountyTakesTheLower",
         "",
         {{1200, 0, 0, "1", "", 700.00, 0.00, 0}, {3000, 0, 0, "3", "", 1450.00, 0.00, 0}}},
        {"SecondStayBelowTheLowerDeductible",
         "",
         {{1200, 0, 0, "1", "", 700.00, 0.00, 0}, {90, 0, 0, "1", "", 0.00, 0.00, 0}}},
        {"FixedTotalWithMemberShare", "", {{3500, 0, 0, "1", "K35", 2400, 0.00, 0}}},
        {"FixedTotalFeeBelowTheTotal", "", {{2500, 0, 0, "1", "K35", 1900, 0.00, 0}}},
        {"FixedTotalCountsClassCToo", "", {{2000, 0, 2000, "1", "K35", 2400, 0.00, 0}}},
        {"NormalDeliveryFixedFund", "", {{1800, 0, 0, "1", "O80", 800, 0.00, 0}}},
        {"NormalDeliveryFeeBelowThePayment", "", {{600, 0, 0, "1", "O80", 600, 0.00, 0}}},
        {"CaesareanFixedFund", "", {{4200, 0, 300, "1", "O82", 1500, 0.00, 0}}},
        {"AnUnlistedDiagnosisByTheBands", "", {{1200, 0, 0, "1", "J18", 700.00, 0.00, 0}}},
        {"FixedPaymentThenRatioStay",
         "",
         {{1800, 0, 0, "1", "O80", 800, 0.00, 0}, {1200, 0, 0, "1", "", 770.00, 0.00, 0}}},
        {"CapReachedWithinTheYear",
         "",
         {{50200, 0, 0, "1", "", 38750.00, 725.00, 0}, {50200, 0, 0, "1", "", 21250.00, 14475.00, 0}}},
        {"CapReachedThenNothing",
         "",
         {{90200, 0, 0, "1", "", 60000, 10100.00, 0},
          {5000, 0, 0, "1", "", 0, 2500.00, 0},
          {3000, 0, 0, "1", "", 0, 1500.00, 0}}},
        {"CapLeftCoversAFixedPayment",
         "",
         {{79000, 0, 0, "1", "", 60000, 4500.00, 0}, {3500, 0, 0, "1", "K35", 0, 1750.00, 0}}},
        {"SeriousBelowItsDeductible", "", {{30200, 0, 0, "1", "", 22750.00, 0.00, 0}}},
        {"SeriousAboveItsDeductible", "", {{50200, 0, 0, "1", "", 38750.00, 725.00, 0}}},
        {"SeriousCountedFromTheYearToDate",
         "",
         {{30200, 0, 0, "1", "", 22750.00, 0.00, 0}, {20200, 0, 0, "1", "", 14830.00, 1410.00, 0}}},
        {"SeriousAcrossItsBands",
         "",
         {{90200, 0, 0, "1", "", 60000, 10100.00, 0}, {150000, 0, 0, "1", "", 0, 94040.00, 0}}},
        {"SeriousAfterTheBasicCap",
         "",
         {{90200, 0, 0, "1", "", 60000, 10100.00, 0}, {90000, 0, 0, "1", "", 0, 52040.00, 0}}},
        {"SeriousCountsClassBSelfShare", "", {{20000, 30000, 0, "1", "", 36190.00, 405.00, 0}}},
        {"SeriousNotFromClassC", "", {{30200, 0, 40000, "1", "", 22750.00, 0.00, 0}}},
        {"SeriousYearlyCap",
         "",
         {{300000, 0, 0, "1", "", 60000, 146000.00, 0},
          {300000, 0, 0, "1", "", 0, 54000.00, 0},
          {300000, 0, 0, "1", "", 0, 0, 0}}},
        {"SeriousOutOfCounty", "", {{40000, 0, 0, "3", "", 19500.00, 5250.00, 0}}},
        {"AssistanceLowIncome", "低保", {{1200, 0, 0, "1", "", 700.00, 0.00, 300.00}}},
        {"AssistanceExtremelyPoor", "特困", {{1200, 0, 0, "1", "", 700.00, 0.00, 500.00}}},
        {"AssistanceUnknownCategoryNone", "一般", {{1200, 0, 0, "1", "", 700.00, 0.00, 0}}},
        {"AssistanceLowIncomeCap",
         "低保",
         {{30200, 0, 0, "1", "", 22750.00, 0.00, 4470.00},
          {30200, 0, 0, "1", "", 22830.00, 2410.00, 2976.00},
          {30200, 0, 0, "1", "", 14420.00, 7890.00, 4734.00}}},
        {"AssistanceExtremelyPoorCap",
         "特困",
         {{200000, 0, 0, "1", "", 60000, 76000.00, 50000}, {100000, 0, 0, "1", "", 0, 70000.00, 0}}},
        {"AssistanceAfterAFixedPayment", "低保", {{3500, 0, 0, "1", "K35", 2400, 0.00, 660.00}}},
        {"AssistanceBelowTheDeductible", "特困", {{150, 0, 0, "1", "", 0.00, 0.00, 150.00}}},
        {"ThreeLayersLowIncome", "低保", {{60200, 0, 0, "1", "", 46750.00, 1725.00, 7035.00}}},
        {"ThreeLayersExtremelyPoorOverTheYear",
         "特困",
         {{30200, 5000, 800, "1", "", 26350.00, 0.00, 8350.00},
          {40000, 0, 0, "2", "", 30670.00, 3840.00, 5490.00},
          {25000, 0, 0, "3", "", 2980.00, 11010.00, 11010.00}}},
        {"ThreeLayersWithADelivery",
         "低保",
         {{1800, 0, 0, "1", "O80", 800, 0.00, 600.00}, {70000, 10000, 0, "1", "", 59200, 5400.00, 8640.00}}},
    };
    return cases;
}

}  // namespace policycases
