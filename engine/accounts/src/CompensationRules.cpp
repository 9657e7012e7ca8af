// The compensation rules kept, changed and listed, each checked first (contract in the header).
#include "engine/CompensationRules.h"

#include <cmath>
#include <optional>

namespace engine {

namespace {

void Check(const CompensationRule& r)
{
    auto refuse = [](const char* why) { throw ECompensationRuleError(why); };
    if (r.Year < 1900 || r.Year > 9999) refuse("年度应为1900至9999之间的整数。");
    if (r.Level.empty() || r.Level.size() > 2) refuse("机构级别应为一至两个字符。");
    if (!(r.Deductible >= 0) || !std::isfinite(r.Deductible)) refuse("起付线不能为负数。");
    if (!(r.Ratio >= 0 && r.Ratio <= 1)) refuse("补偿比例应在0到1之间（如0.85）。");
    if (!(r.Cap >= 0) || !std::isfinite(r.Cap)) refuse("封顶线不能为负数。");
}

std::vector<CompensationRule> Read(Connection& db, const std::string& where, std::span<const Variant> params)
{
    const TDataPacket p = db.QueryNative(
        "select BcYear, OrgLevel, Deductible, Ratio, Cap from p_ZyBcFa" + where + " order by BcYear, OrgLevel", params);
    std::vector<CompensationRule> rules;
    for (size_t r = 0; r < p.RowCount(); ++r)
        rules.push_back({static_cast<int>(p.Cell(r, 0).AsInteger()), p.Cell(r, 1).AsString(), p.Cell(r, 2).AsFloat(),
                         p.Cell(r, 3).AsFloat(), p.Cell(r, 4).AsFloat()});
    return rules;
}

std::optional<CompensationRule> RuleOf(Connection& db, int year, const std::string& level)
{
    const Variant key[] = {year, level};
    const auto rules = Read(db, " where BcYear = ? and OrgLevel = ?", key);
    if (rules.empty()) return std::nullopt;
    return rules.front();
}

bool SameKey(const CompensationRule& a, const CompensationRule& b) { return a.Year == b.Year && a.Level == b.Level; }

// In one transaction: `listed` (when given) must still be as it was listed and `next`'s year
// and level free unless they are `listed`'s; then `listed` goes and `next` (when given) comes.
// Without a check of `listed`, whatever the database holds for `next`'s year and level is replaced.
void Write(Connection& db, const CompensationRule* listed, const CompensationRule* next, bool checked)
{
    if (next) Check(*next);
    // On a server a clerk's change left open does not hold an administrator up.
    InOneTransaction(db, {"rules"}, [&] {
        if (checked && listed && RuleOf(db, listed->Year, listed->Level) != *listed)
            throw ECompensationRuleOvertaken(RuleName(*listed) + "的补偿方案已被其他管理员修改或删除，未保存。");
        if (checked && next && !(listed && SameKey(*listed, *next)) && RuleOf(db, next->Year, next->Level))
            throw ECompensationRuleOvertaken(RuleName(*next) + "的补偿方案已存在，未保存。");
        for (const CompensationRule* gone : {listed, next}) {
            if (!gone) continue;
            const Variant key[] = {gone->Year, gone->Level};
            db.ExecNative("delete from p_ZyBcFa where BcYear = ? and OrgLevel = ?", key);
        }
        if (next) {
            const Variant row[] = {next->Year, next->Level, next->Deductible, next->Ratio, next->Cap};
            db.ExecNative("insert into p_ZyBcFa(BcYear, OrgLevel, Deductible, Ratio, Cap) values(?, ?, ?, ?, ?)", row);
        }
    });
}

}  // namespace

std::string RuleName(const CompensationRule& rule) { return std::to_string(rule.Year) + "年级别" + rule.Level; }

std::vector<CompensationRule> CompensationRules(Connection& db) { return Read(db, "", {}); }

void SetCompensationRule(Connection& db, const CompensationRule& rule) { Write(db, nullptr, &rule, false); }

void AddCompensationRule(Connection& db, const CompensationRule& rule) { Write(db, nullptr, &rule, true); }

void ChangeCompensationRule(Connection& db, const CompensationRule& listed, const CompensationRule& changed)
{
    Write(db, &listed, &changed, true);
}

void RemoveCompensationRule(Connection& db, const CompensationRule& listed) { Write(db, &listed, nullptr, true); }

}  // namespace engine
