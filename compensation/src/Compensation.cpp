/*
 * Words a reckoning as the print text and the fee interface's answer, and offers the simple
 * one-ratio reckoning. Reckon does no arithmetic of its own: it wraps the rule as a one-band
 * policy and passes it to ReckonStayOfYear. PrintText joins the basic sentence with one for each
 * upper layer that applies, and Answer puts the amount in front of that text.
 */
#include "compensation/Compensation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>

#include "Units.h"
#include "compensation/Policy.h"

namespace compensation {

namespace {

using namespace units;

// Approval is tested first, so it outranks the category: an approved item with Fee 100 counts 100
// even where its category is not reimbursed.
int64_t ReimbursableUnits(const Item& item)
{
    if (item.SpeciallyApproved) return Units(item.Fee);
    return item.CategoryReimbursed ? Units(item.CanFreeFee) : 0;
}

// Traced: 0.65 gives 6500 and "65%"; 0.725 gives 72 and rest 50, so "72.50" loses its last zero
// and becomes "72.5%"; 0.7205 stays "72.05%".
std::string PercentText(double ratio)
{
    const int64_t hundredths = Units(ratio);  // ratio 0.725 is 72.50 %
    std::string text = std::to_string(hundredths / 100);
    if (const int64_t rest = hundredths % 100) {
        char decimals[4];
        std::snprintf(decimals, sizeof decimals, "%02lld", static_cast<long long>(rest));
        text += std::string(".") + decimals;
        // One removal is enough: the rest is not 0, so its two digits cannot both be zeros.
        if (text.back() == '0') text.pop_back();
    }
    return text + "%";
}

}  // namespace

double ItemReimbursable(const Item& item) { return FromUnits(ReimbursableUnits(item)); }

Reckoning Reckon(const Rule& rule, const std::vector<Item>& items, double earlierThisYear)
{
    // Only the basic compensations are filled in. Stays remains 0, and PolicyOf sets no upper
    // layers, so the result holds the basic scheme alone.
    MemberYear before;
    before.Basic = earlierThisYear;
    return ReckonStayOfYear(PolicyOf(rule), {items}, before);
}

std::string MoneyText(double amount)
{
    const int64_t units = Units(amount);
    // The sign is taken off before rounding and put back only if cents remain: -0.004 prints
    // "0.00", not "-0.00".
    const int64_t cents = RoundToCents(units < 0 ? -units : units, 1) / kCent;
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", units < 0 && cents ? "-" : "",
                  static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
    return text;
}

namespace {

std::string M(double amount) { return MoneyText(amount) + "元"; }

std::string BandsText(const std::vector<Band>& bands)
{
    if (bands.size() == 1) return "补偿比例" + PercentText(bands.front().Ratio);
    std::string text = "分段补偿比例";
    // Each band is named by its start: 0 at 0.6 and 10000 at 0.7 read "0.00元以上60%、10000.00元以上70%".
    for (size_t i = 0; i < bands.size(); ++i)
        text += (i ? "、" : "") + M(bands[i].From) + "以上" + PercentText(bands[i].Ratio);
    return text;
}

std::string CapText(const LayerAmount& layer, const char* paid)
{
    return "封顶线" + M(layer.Cap) + "，本年此前已" + paid + M(layer.Earlier) + "，尚余" + M(layer.CapLeft) + "。";
}

std::string BasicText(const Reckoning& r)
{
    // A fixed payment replaces the deductible and ratios in the sentence, since they played no
    // part in the amount.
    const std::string rule = r.FixedFor.empty() ? "起付线" + M(r.Applied.Deductible) + "，" + BandsText(r.Bands)
                                                : "单病种定额（" + r.FixedFor + "）" + M(r.FixedTotal) +
                                                      "，个人定额自付" + M(r.FixedMemberShare);
    return "可报销费用" + M(r.Reimbursable) + "，" + rule + "，本次补偿" + M(r.Amount) + "；封顶线" + M(r.Applied.Cap) +
           "，本年此前已补偿" + M(r.Earlier) + "，尚余" + M(r.CapLeft) + "。";
}

}  // namespace

std::string SeriousText(const Reckoning& r)
{
    const LayerAmount& s = r.Serious;
    return "大病保险：本年累计自付" + M(s.Base) + "，起付线" + M(s.Deductible) + "，" + BandsText(s.Bands) +
           "，本次补偿" + M(s.Amount) + "；" + CapText(s, "补偿");
}

std::string AssistanceText(const Reckoning& r)
{
    const LayerAmount& a = r.Assistance;
    return "医疗救助（" + a.Category + "）：自付" + M(a.Base) + "，救助比例" + PercentText(a.Share) + "，本次救助" +
           M(a.Amount) + "；" + CapText(a, "救助");
}

std::string PrintText(const Reckoning& r)
{
    std::string text = BasicText(r);
    // Without an upper layer the total would only repeat the basic amount, so it is left out.
    if (!r.Serious.Applies && !r.Assistance.Applies) return text;
    if (r.Serious.Applies) text += SeriousText(r);
    if (r.Assistance.Applies) text += AssistanceText(r);
    return text + "合计补偿" + M(r.Total) + "。";
}

// The leading amount is the basic scheme's; the layers' amounts and the total appear only in the
// print text.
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
