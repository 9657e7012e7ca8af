/*
 * Lists, sets and removes compensation rules. RulesCommand checks the whole command line into one
 * rule before it opens the database, so a usage error returns 2 without touching it. After a
 * change it prints the full list, which shows the result.
 */
#include "RulesCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>

#include "engine/CompensationRules.h"
#include "engine/OpenConnection.h"

namespace {

int UsageError(const std::string& why)
{
    std::cerr << "mhosp-sql: " << why << "\n\n" << kRulesUsage;
    return 2;
}

// Accepts the text only if strtod consumes all of it and reports no range error: "0.85" passes,
// "85%" and "" do not.
bool ParseAmount(const std::string& text, double& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && !text.empty() && end && *end == '\0';
}

void List(engine::Connection& db)
{
    std::printf("%-6s %-5s %12s %7s %12s\n", "YEAR", "LEVEL", "DEDUCTIBLE", "RATIO", "CAP");
    for (const auto& r : engine::CompensationRules(db))
        std::printf("%-6d %-5s %12.2f %7.4f %12.2f\n", r.Year, r.Level.c_str(), r.Deductible, r.Ratio, r.Cap);
}

// The rule of YEAR and LEVEL as listed, for removing it.
engine::CompensationRule Listed(engine::Connection& db, const engine::CompensationRule& key)
{
    // Finds the stored rule so that removal gets its actual amounts, which the command line does
    // not give; an absent rule is an error.
    for (const auto& r : engine::CompensationRules(db))
        if (r.Year == key.Year && r.Level == key.Level) return r;
    throw engine::ECompensationRuleError("没有" + engine::RuleName(key) + "的补偿方案。");
}

}  // namespace

int RulesCommand(const std::string& target, const std::vector<std::string>& args)
{
    if (args.empty()) return UsageError("rules needs list, set or remove");
    engine::CompensationRule rule;
    const std::string& command = args[0];
    if (command == "set" || command == "remove") {
        if (command == "set" && args.size() != 9)
            return UsageError("rules set needs YEAR LEVEL --deductible N --ratio R --cap N");
        if (command == "remove" && args.size() != 3) return UsageError("rules remove needs YEAR LEVEL");
        double year = 0;
        // A fraction is refused: 2024.5 differs from its integer part 2024.
        if (!ParseAmount(args[1], year) || year != static_cast<int>(year)) return UsageError("YEAR must be a year");
        rule.Year = static_cast<int>(year);
        rule.Level = args[2];
        std::map<std::string, double*> options{
            {"--deductible", &rule.Deductible}, {"--ratio", &rule.Ratio}, {"--cap", &rule.Cap}};
        // Found options are erased, so a repeat counts as unknown. With nine words there are three
        // pairs, hence all three options must be given, in any order. For remove the loop does not
        // run.
        for (size_t i = 3; i + 1 < args.size(); i += 2) {
            auto option = options.find(args[i]);
            if (option == options.end()) return UsageError("unknown or repeated option " + args[i]);
            if (!ParseAmount(args[i + 1], *option->second)) return UsageError(args[i] + " needs a number");
            options.erase(option);
        }
    } else if (command != "list" || args.size() != 1) {
        return UsageError("rules needs list, set or remove");
    }
    try {
        auto db = engine::OpenConnection(target, engine::CreateSchema::No);
        if (command == "set") engine::SetCompensationRule(*db, rule);
        if (command == "remove") engine::RemoveCompensationRule(*db, Listed(*db, rule));
        List(*db);
    } catch (const std::exception& e) {
        std::cerr << "mhosp-sql: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
