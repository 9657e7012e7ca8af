#include "compensation/Compensation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>

namespace compensation {

namespace {

// Money and ratios in ten-thousandths, so that sums and rounding are exact.
constexpr int64_t kUnit = 10000;
constexpr int64_t kCent = kUnit / 100;

int64_t Units(double v) { return std::llround(v * kUnit); }
double FromUnits(int64_t u) { return static_cast<double>(u) / kUnit; }

// numerator / denominator to the nearest cent in units, halves away from zero (both >= 0).
int64_t RoundToCents(int64_t numerator, int64_t denominator)
{
    const int64_t perCent = denominator * kCent;
    return (numerator + perCent / 2) / perCent * kCent;
}

int64_t ReimbursableUnits(const Item& item)
{
    if (item.SpeciallyApproved) return Units(item.Fee);
    return item.CategoryReimbursed ? Units(item.CanFreeFee) : 0;
}

// The amount split over the categories by their reimbursable part; the last takes the rest.
void ShareOut(std::vector<CategoryAmounts>& categories, const std::map<std::string, int64_t>& reimbursable,
              int64_t amount)
{
    int64_t total = 0;
    for (const auto& [code, units] : reimbursable) total += units;
    int64_t left = amount;
    const CategoryAmounts* last = nullptr;
    for (const auto& c : categories)
        if (reimbursable.at(c.FeeTypeCode) > 0) last = &c;
    for (auto& c : categories) {
        const int64_t units = reimbursable.at(c.FeeTypeCode);
        if (units <= 0) continue;
        const int64_t share = &c == last ? left : RoundToCents(amount * units, total);
        c.Free = FromUnits(share);
        left -= share;
    }
}

std::string PercentText(double ratio)
{
    const int64_t hundredths = Units(ratio);   // ratio 0.725 is 72.50 %
    std::string text = std::to_string(hundredths / 100);
    if (const int64_t rest = hundredths % 100) {
        char decimals[4];
        std::snprintf(decimals, sizeof decimals, "%02lld", static_cast<long long>(rest));
        text += std::string(".") + decimals;
        if (text.back() == '0') text.pop_back();
    }
    return text + "%";
}

}  // namespace

double ItemReimbursable(const Item& item) { return FromUnits(ReimbursableUnits(item)); }

Reckoning Reckon(const Rule& rule, const std::vector<Item>& items, double earlierThisYear)
{
    Reckoning r;
    r.Applied = rule;
    std::map<std::string, int64_t> fee, reimbursable;
    for (const Item& item : items) {
        fee[item.FeeTypeCode] += Units(item.Fee);
        reimbursable[item.FeeTypeCode] += ReimbursableUnits(item);
    }
    int64_t feeUnits = 0, reimbursableUnits = 0;
    for (const auto& [code, units] : fee) {
        r.Categories.push_back({code, FromUnits(units), FromUnits(reimbursable[code]), 0});
        feeUnits += units;
        reimbursableUnits += reimbursable[code];
    }
    const int64_t aboveLine = std::max<int64_t>(0, reimbursableUnits - Units(rule.Deductible));
    const int64_t byRatio = RoundToCents(aboveLine * Units(rule.Ratio), kUnit);
    const int64_t capLeft = std::max<int64_t>(0, Units(rule.Cap) - Units(earlierThisYear));
    const int64_t amount = std::min(byRatio, capLeft);
    ShareOut(r.Categories, reimbursable, amount);
    r.Fee = FromUnits(feeUnits);
    r.Reimbursable = FromUnits(reimbursableUnits);
    r.Earlier = earlierThisYear;
    r.Amount = FromUnits(amount);
    r.CapLeft = FromUnits(capLeft - amount);
    return r;
}

std::string MoneyText(double amount)
{
    const int64_t units = Units(amount);
    const int64_t cents = RoundToCents(units < 0 ? -units : units, 1) / kCent;
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", units < 0 && cents ? "-" : "", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return text;
}

std::string PrintText(const Reckoning& r)
{
    return "可报销费用" + MoneyText(r.Reimbursable) + "元，起付线" + MoneyText(r.Applied.Deductible) + "元，补偿比例" +
           PercentText(r.Applied.Ratio) + "，本次补偿" + MoneyText(r.Amount) + "元；封顶线" +
           MoneyText(r.Applied.Cap) + "元，本年此前已补偿" + MoneyText(r.Earlier) + "元，尚余" +
           MoneyText(r.CapLeft) + "元。";
}

std::string Answer(const Reckoning& r) { return "1&" + MoneyText(r.Amount) + "#" + PrintText(r); }

std::string RefusalAnswer(const std::string& reason) { return "0&" + reason; }

std::string MemberNotFoundText(const std::string& card, const std::string& idNo)
{
    return "未找到参合人员（医疗证号" + card + "，个人编号" + idNo + "），不能计算补偿金额。";
}

std::string NoRulesText(int year, const std::string& level)
{
    return std::to_string(year) + "年度没有" + level + "级医疗机构的住院补偿方案，不能计算补偿金额。";
}

}  // namespace compensation
