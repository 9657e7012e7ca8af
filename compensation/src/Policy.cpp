/*
 * Reckons a stay against a policy and the member's year so far, in whole integer units.
 * ReckonStayOfYear sums the items by category, settles the terms, takes the bands or a fixed
 * payment, limits the result by the cap and shares it over the categories. The upper layers follow
 * in a fixed order, because the serious-illness layer reads what the basic scheme left to the
 * member and assistance reads what both left. After carries the amounts to the next stay, and
 * ReckonYear repeats the two over a year.
 */
#include "compensation/Policy.h"

#include <algorithm>

#include "Units.h"

namespace compensation {

using namespace units;

namespace {

// The amount split over the categories by their reimbursable part; the last takes the rest.
void ShareOut(std::vector<CategoryAmounts>& categories, const std::map<std::string, int64_t>& reimbursable,
              int64_t amount)
{
    int64_t total = 0;
    for (const auto& [code, u] : reimbursable) total += u;
    int64_t left = amount;
    const CategoryAmounts* last = nullptr;
    // Finds the last category with a positive part, which will take the remainder. If there is
    // none, the loop below skips every category and total goes unused.
    for (const auto& c : categories)
        if (reimbursable.at(c.FeeTypeCode) > 0) last = &c;
    for (auto& c : categories) {
        const int64_t u = reimbursable.at(c.FeeTypeCode);
        if (u <= 0) continue;
        // Rounded shares alone could miss the amount by a cent: 100.00 over three equal parts
        // gives 33.33, 33.33 and, as the remainder, 33.34.
        const int64_t share = &c == last ? left : RoundToCents(amount * u, total);
        c.Free = FromUnits(share);
        left -= share;
    }
}

// The bands' sum over an amount above the deductible, in units times ratio units.
int64_t BandedProduct(const std::vector<Band>& bands, int64_t above)
{
    // With 0 at 0.6 and 10000 at 0.7, an amount of 15000 gives 10000 x 0.6 + 5000 x 0.7 = 9500. At
    // 8000 the second slice would be -2000 and is clamped to 0, leaving 4800. The amount must not
    // be negative, as std::clamp needs its upper limit at or above 0; the callers clip it.
    int64_t sum = 0;
    for (size_t i = 0; i < bands.size(); ++i) {
        const int64_t from = Units(bands[i].From);
        const int64_t to = i + 1 < bands.size() ? Units(bands[i + 1].From) : above;
        const int64_t slice = std::clamp<int64_t>(std::min(above, to) - from, 0, above);
        sum += slice * Units(bands[i].Ratio);
    }
    return sum;
}

// The class works on top of ItemReimbursable, so a category not reimbursed already gives 0 here.
// Special approval overrides the class. With a self-paid share of 0.1, a 乙 item of 100 counts 90;
// a class other than 甲 or 乙 counts nothing.
int64_t ClassedUnits(const Policy& policy, const Item& item)
{
    const int64_t whole = Units(ItemReimbursable(item));
    const std::string& cls = item.Class.empty() ? policy.DefaultClass : item.Class;
    if (item.SpeciallyApproved || cls == Policy::kClassA) return whole;
    if (cls == Policy::kClassB) return whole - RoundToCents(whole * Units(policy.ClassBSelfShare), kUnit);
    return 0;
}

// Stays at 0 when the earlier payments already exceed the cap, so no layer's amount is pushed
// below zero by it.
int64_t CapLeft(double cap, double earlier) { return std::max<int64_t>(0, Units(cap) - Units(earlier)); }

struct BasicTerms {
    double Deductible;
    std::vector<Band> Bands;
};

// The stay kind is applied first, then the later-stay deductible, which can only lower the result:
// a referral's 800 with a later-stay 300 gives 300, but a kind's own 200 stays 200.
BasicTerms TermsFor(const Policy& policy, const PolicyStay& stay, const MemberYear& before)
{
    BasicTerms t{policy.Basic.Deductible, policy.Basic.Bands};
    if (auto k = policy.Kinds.find(stay.Kind); k != policy.Kinds.end()) {
        if (k->second.Deductible) t.Deductible = *k->second.Deductible;
        // One band from 0 makes the kind's ratio hold for the whole amount above the deductible.
        if (k->second.Ratio) t.Bands = {{0, *k->second.Ratio}};
    }
    if (before.Stays > 0 && policy.LaterStayDeductible)
        t.Deductible = std::min(t.Deductible, *policy.LaterStayDeductible);
    return t;
}

// Reckons on the year's running self-paid sum and pays the difference this stay makes, so the
// deductible is borne once a year and the bands continue across stays. With deductible 10000 and
// ratio 0.6, 8000 before and 7000 now give 5000 x 0.6 = 3000; a further 4000 gives (9000 - 5000) x
// 0.6 = 2400. r.SelfPaid must be set before the call.
void ReckonSerious(const Layer& layer, const MemberYear& before, Reckoning& r)
{
    LayerAmount& s = r.Serious;
    s.Applies = true;
    s.Deductible = layer.Deductible;
    s.Bands = layer.Bands;
    s.Cap = layer.Cap;
    s.Earlier = before.Serious;
    s.Base = FromUnits(Units(before.SelfPaid) + Units(r.SelfPaid));
    const int64_t d = Units(layer.Deductible);
    const int64_t before0 = std::max<int64_t>(0, Units(before.SelfPaid) - d);
    const int64_t after0 = std::max<int64_t>(0, Units(s.Base) - d);
    const int64_t byBands =
        RoundToCents(BandedProduct(layer.Bands, after0) - BandedProduct(layer.Bands, before0), kUnit);
    const int64_t capLeft = CapLeft(layer.Cap, before.Serious);
    const int64_t amount = std::min(byBands, capLeft);
    s.Amount = FromUnits(amount);
    s.CapLeft = FromUnits(capLeft - amount);
}

// Runs after ReckonSerious, whose amount it deducts; that amount is 0 where the layer does not
// apply. Self-paid 7000 less 3000 at a share of 0.5 gives 2000, if the cap allows it.
void ReckonAssistance(const std::string& category, const Assistance& a, const MemberYear& before, Reckoning& r)
{
    LayerAmount& s = r.Assistance;
    s.Applies = true;
    s.Category = category;
    s.Share = a.Share;
    s.Cap = a.Cap;
    s.Earlier = before.Assistance;
    const int64_t left = std::max<int64_t>(0, Units(r.SelfPaid) - Units(r.Serious.Amount));
    s.Base = FromUnits(left);
    const int64_t capLeft = CapLeft(a.Cap, before.Assistance);
    const int64_t amount = std::min(RoundToCents(left * Units(a.Share), kUnit), capLeft);
    s.Amount = FromUnits(amount);
    s.CapLeft = FromUnits(capLeft - amount);
}

}  // namespace

// Any other code, an empty one included, counts as an ordinary stay.
StayKind StayKindOf(const std::string& code)
{
    if (code == "2") return StayKind::Referral;
    if (code == "3") return StayKind::OutOfCounty;
    return StayKind::Ordinary;
}

Policy PolicyOf(const Rule& rule)
{
    Policy p;
    p.Basic = {rule.Deductible, {{0, rule.Ratio}}, rule.Cap};
    return p;
}

double ClassedReimbursable(const Policy& policy, const Item& item) { return FromUnits(ClassedUnits(policy, item)); }

Reckoning ReckonStayOfYear(const Policy& policy, const PolicyStay& stay, const MemberYear& before)
{
    Reckoning r;
    // Both maps receive an entry for each item's category, so the lookups in ShareOut find every
    // code. Their ordering also puts the categories in code order.
    std::map<std::string, int64_t> fee, reimbursable;
    for (const Item& item : stay.Items) {
        fee[item.FeeTypeCode] += Units(item.Fee);
        reimbursable[item.FeeTypeCode] += ClassedUnits(policy, item);
    }
    int64_t feeUnits = 0, reimbursableUnits = 0;
    for (const auto& [code, u] : fee) {
        r.Categories.push_back({code, FromUnits(u), FromUnits(reimbursable[code]), 0});
        feeUnits += u;
        reimbursableUnits += reimbursable[code];
    }
    const BasicTerms terms = TermsFor(policy, stay, before);
    r.Applied = {terms.Deductible, terms.Bands.empty() ? 0 : terms.Bands.front().Ratio, policy.Basic.Cap};
    r.Bands = terms.Bands;
    int64_t byRule = 0;
    if (auto fixed = policy.Fixed.find(stay.IllCode); !stay.IllCode.empty() && fixed != policy.Fixed.end()) {
        const FixedPayment& f = fixed->second;
        r.FixedFor = stay.IllCode;
        // A fund payment above 0 takes precedence over a fixed total and leaves no member share.
        r.FixedTotal = f.FundPays > 0 ? f.FundPays : f.Total;
        r.FixedMemberShare = f.FundPays > 0 ? 0 : f.MemberShare;
        const int64_t share = Units(r.FixedMemberShare);
        // Limited by the whole fee, not the reimbursable part. Total 5000 with member share 1000
        // pays 4000 on a fee of 6000, 2000 on a fee of 3000 and 0 on a fee of 800.
        byRule = std::max<int64_t>(0, std::min(Units(r.FixedTotal), feeUnits) - share);
        r.Applied.Deductible = 0;
    } else {
        const int64_t aboveLine = std::max<int64_t>(0, reimbursableUnits - Units(terms.Deductible));
        byRule = RoundToCents(BandedProduct(terms.Bands, aboveLine), kUnit);
    }
    const int64_t capLeft = CapLeft(policy.Basic.Cap, before.Basic);
    const int64_t amount = std::min(byRule, capLeft);
    ShareOut(r.Categories, reimbursable, amount);
    r.Fee = FromUnits(feeUnits);
    r.Reimbursable = FromUnits(reimbursableUnits);
    r.Earlier = before.Basic;
    r.Amount = FromUnits(amount);
    r.CapLeft = FromUnits(capLeft - amount);
    // A fixed payment can exceed the reimbursable amount, so the difference is held at 0.
    r.SelfPaid = FromUnits(std::max<int64_t>(0, reimbursableUnits - amount));
    if (policy.Serious) ReckonSerious(*policy.Serious, before, r);
    if (auto a = policy.AssistanceByCategory.find(stay.HouseholdCategory);
        !stay.HouseholdCategory.empty() && a != policy.AssistanceByCategory.end())
        ReckonAssistance(stay.HouseholdCategory, a->second, before, r);
    r.Total = FromUnits(amount + Units(r.Serious.Amount) + Units(r.Assistance.Amount));
    return r;
}

// Sums in units, so repeated additions do not gather floating-point error. Call it once per stay,
// as each call adds one to Stays.
MemberYear After(const MemberYear& before, const Reckoning& r)
{
    const auto sum = [](double a, double b) { return FromUnits(Units(a) + Units(b)); };
    return {before.Stays + 1, sum(before.Basic, r.Amount), sum(before.SelfPaid, r.SelfPaid),
            sum(before.Serious, r.Serious.Amount), sum(before.Assistance, r.Assistance.Amount)};
}

// The order of stays changes the result: the later-stay deductible, the caps and the
// serious-illness layer all depend on what came before.
std::vector<Reckoning> ReckonYear(const Policy& policy, const std::vector<PolicyStay>& stays)
{
    std::vector<Reckoning> all;
    MemberYear year;
    for (const PolicyStay& stay : stays) {
        all.push_back(ReckonStayOfYear(policy, stay, year));
        year = After(year, all.back());
    }
    return all;
}

}  // namespace compensation
