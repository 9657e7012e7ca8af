/*
 * Reads and replaces the compensation rules in table p_ZyBcFa, keyed by year and level. Reading
 * returns them as a list sorted by that key. A rule to be stored is checked before the database is
 * touched, then takes the old row's place inside one transaction, so a refused or failed write
 * leaves the table as it was.
 */
#include "engine/CompensationRules.h"

namespace engine {

namespace {

void Check(const CompensationRule& r)
{
    auto refuse = [](const std::string& why) { throw EDatabaseError("compensation rule: " + why); };
    if (r.Year < 1900 || r.Year > 9999) refuse("the year must be from 1900 to 9999");
    if (r.Level.empty() || r.Level.size() > 2) refuse("the level must be one or two characters");
    // Written as !(x >= 0) rather than x < 0 so that a NaN, which fails such comparisons, is
    // refused too; ratio and cap do the same.
    if (!(r.Deductible >= 0)) refuse("the deductible must not be negative");
    if (!(r.Ratio >= 0 && r.Ratio <= 1)) refuse("the ratio must be from 0 to 1");
    if (!(r.Cap >= 0)) refuse("the cap must not be negative");
}

}  // namespace

std::vector<CompensationRule> CompensationRules(Connection& db)
{
    const TDataPacket p =
        db.QueryNative("select BcYear, OrgLevel, Deductible, Ratio, Cap from p_ZyBcFa order by BcYear, OrgLevel");
    std::vector<CompensationRule> rules;
    for (size_t r = 0; r < p.RowCount(); ++r)
        rules.push_back({static_cast<int>(p.Cell(r, 0).AsInteger()), p.Cell(r, 1).AsString(), p.Cell(r, 2).AsFloat(),
                         p.Cell(r, 3).AsFloat(), p.Cell(r, 4).AsFloat()});
    return rules;
}

void SetCompensationRule(Connection& db, const CompensationRule& rule)
{
    Check(rule);
    const Variant key[] = {rule.Year, rule.Level};
    const Variant row[] = {rule.Year, rule.Level, rule.Deductible, rule.Ratio, rule.Cap};
    db.Begin();
    try {
        db.ExecNative("delete from p_ZyBcFa where BcYear = ? and OrgLevel = ?", key);
        db.ExecNative("insert into p_ZyBcFa(BcYear, OrgLevel, Deductible, Ratio, Cap) values(?, ?, ?, ?, ?)", row);
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

}  // namespace engine
