// mhosp-sql DB rules list | rules set YEAR LEVEL --deductible N --ratio R --cap N | rules remove YEAR LEVEL
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kRulesUsage =
    "       mhosp-sql FILE|URL rules list\n"
    "       mhosp-sql FILE|URL rules set YEAR LEVEL --deductible N --ratio R --cap N\n"
    "       mhosp-sql FILE|URL rules remove YEAR LEVEL\n"
    "\n"
    "  rules list      the compensation rules by year and institution level\n"
    "  rules set       adds or replaces the rule of YEAR and LEVEL (p_Ylfwdw.OrgLevel): the\n"
    "                  deductible line, the ratio above it (0 to 1, 0.85 for 85 %) and the annual cap\n"
    "  rules remove    removes the rule of YEAR and LEVEL\n";

// The command's exit status: 0 done, 1 refused by the database, 2 a usage error.
int RulesCommand(const std::string& target, const std::vector<std::string>& args);
