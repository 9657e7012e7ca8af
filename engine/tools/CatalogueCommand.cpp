/*
 * Checks the words of a catalogue command, then opens the database and lists, imports or changes
 * rules. Usage errors return 2 before any connection is opened; exceptions from opening or from
 * the work are printed and return 1. The change for set and diagnosis is gathered completely first
 * and applied in one call.
 */
#include "CatalogueCommand.h"

#include <fstream>
#include <iostream>

#include "engine/CatalogueRules.h"
#include "engine/OpenConnection.h"

namespace {

int UsageError(const std::string& why)
{
    std::cerr << "mhosp-sql: " << why << "\n\n" << kCatalogueUsage;
    return 2;
}

void List(engine::Connection& db)
{
    std::cout << "ItemCode,ItemName";
    for (const std::string& f : engine::ItemRuleFields()) std::cout << "," << f;
    std::cout << ",Caps\n";
    for (const auto& row : engine::CatalogueRulesList(db)) {
        for (size_t i = 0; i < row.size(); ++i) std::cout << (i ? "," : "") << row[i];
        std::cout << "\n";
    }
}

}  // namespace

int CatalogueCommand(const std::string& target, const std::vector<std::string>& args)
{
    const std::string command = args.empty() ? "" : args[0];
    engine::CatalogueChange change;
    if (command == "set" || command == "diagnosis") {
        // Three words are the least: the command, the code and one FIELD=VALUE.
        if (args.size() < 3) return UsageError("catalogue " + command + " needs a code and FIELD=VALUE");
        change.Code = args[1];
        change.Diagnosis = command == "diagnosis";
        for (size_t i = 2; i < args.size(); ++i) {
            const size_t eq = args[i].find('=');
            if (eq == std::string::npos || eq == 0) return UsageError(args[i] + " is no FIELD=VALUE");
            // Split at the first equals sign: "Cap1=12.5" stores "12.5" under "Cap1", and "Sex="
            // stores an empty value. A field given twice keeps its last value.
            change.Fields[args[i].substr(0, eq)] = args[i].substr(eq + 1);
        }
    } else if (!(command == "list" && args.size() == 1) && !(command == "import" && args.size() == 2)) {
        return UsageError("catalogue needs list, import FILE, set or diagnosis");
    }
    try {
        auto db = engine::OpenConnection(target, engine::CreateSchema::No);
        if (command == "import") {
            std::ifstream file(args[1], std::ios::binary);
            if (!file) throw engine::ECatalogueError("无法打开 " + args[1]);
            std::cout << "imported " << engine::ImportCatalogueCsv(*db, file) << " lines\n";
            return 0;
        }
        if (command != "list") engine::SetCatalogueRules(*db, change);
        // After set the list is printed as well, showing the rules as they now stand; diagnosis
        // prints nothing.
        if (command != "diagnosis") List(*db);
    } catch (const std::exception& e) {
        std::cerr << "mhosp-sql: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
