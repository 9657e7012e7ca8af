// The scheme's compensation rules (p_ZyBcFa): one row a year and institution level. The admin
// tool's "rules" commands and any dialog of the host share these.
//
//   engine::SetCompensationRule(db, {2026, "1", 100, 0.85, 80000});   // adds or replaces
//   for (const auto& r : engine::CompensationRules(db)) ...           // by year, then level
#pragma once

#include <string>
#include <vector>

#include "engine/Connection.h"

namespace engine {

struct CompensationRule {
    int Year = 0;
    std::string Level;        // p_Ylfwdw.OrgLevel
    double Deductible = 0;    // 起付线
    double Ratio = 0;         // 补偿比例, from 0 to 1
    double Cap = 0;           // 封顶线
};

std::vector<CompensationRule> CompensationRules(Connection& db);
// EDatabaseError naming the value for a year outside 1900..9999, a level that is empty or longer
// than two characters, a negative amount or a ratio outside 0..1; nothing is written then.
void SetCompensationRule(Connection& db, const CompensationRule& rule);

}  // namespace engine
