// The scheme's compensation rules (p_ZyBcFa): one row a year and institution level. The admin
// tool's "rules" commands and the host's "补偿方案" dialog share these.
//
//   engine::SetCompensationRule(db, {2026, "1", 100, 0.85, 80000});   // adds or replaces
//   for (const auto& r : engine::CompensationRules(db)) ...           // by year, then level
//   engine::ChangeCompensationRule(db, listed, changed);              // unless another overtook it
#pragma once

#include <string>
#include <vector>

#include "engine/Connection.h"

namespace engine {

struct CompensationRule {
    int Year = 0;
    std::string Level;      // p_Ylfwdw.OrgLevel
    double Deductible = 0;  // 起付线
    double Ratio = 0;       // 补偿比例, from 0 to 1
    double Cap = 0;         // 封顶线
    bool operator==(const CompensationRule&) const = default;
};

// A value out of range, its message for the administrator's box; nothing is written then.
class ECompensationRuleError : public EDatabaseError {
    using EDatabaseError::EDatabaseError;
};
// The rule changed, was removed or was added by someone else since the caller listed the rules;
// nothing is written then.
class ECompensationRuleOvertaken : public EDatabaseError {
    using EDatabaseError::EDatabaseError;
};

std::vector<CompensationRule> CompensationRules(Connection& db);
// ECompensationRuleError for a year outside 1900..9999, a level that is empty or longer than two
// characters, a negative amount or a ratio outside 0..1.
void SetCompensationRule(Connection& db, const CompensationRule& rule);

// The writes of someone who saw the list: each checks inside its transaction that the rules it
// saw are still so, and throws ECompensationRuleOvertaken when not. `listed` is the rule as
// CompensationRules gave it.
// A rule of a year and level that has none.
void AddCompensationRule(Connection& db, const CompensationRule& rule);
// `listed` replaced by `changed`, whose year and level may differ if no rule has them.
void ChangeCompensationRule(Connection& db, const CompensationRule& listed, const CompensationRule& changed);
void RemoveCompensationRule(Connection& db, const CompensationRule& listed);

// "2026年级别1": how the messages name a rule.
std::string RuleName(const CompensationRule& rule);

}  // namespace engine
