/*
 * Runs the import, map and export commands on top of the exchange functions. Each command checks
 * the number and place of its words first and returns 2 if they don't fit, then opens the database
 * without creating a schema and does its work. Exceptions end in a message on stderr and status 1.
 * Results are printed to stdout and import progress to stderr, so the two can be redirected
 * separately.
 */
#include "ImportCommand.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "engine/OpenConnection.h"
#include "exchange/DecisionExport.h"
#include "exchange/MemberImport.h"
#include "exchange/StayImport.h"

namespace {

int UsageError(const std::string& why)
{
    std::cerr << "mhosp-sql: " << why << "\n\n" << kImportUsage;
    return 2;
}

// A line on stderr at most every few seconds.
exchange::TProgressFn ProgressLines(const char* what)
{
    // Held by shared pointer because the returned function outlives this call, and copies of it
    // must share the time of the last line.
    auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    return [last, what](const exchange::TProgress& p) {
        const auto now = std::chrono::steady_clock::now();
        // The first line waits three seconds too, so a quick import shows just its closing one:
        // once Done reaches Total the line is printed regardless of the time.
        if (now - *last < std::chrono::seconds(3) && p.Done < p.Total) return;
        *last = now;
        // A Total of zero counts as 100 %, which avoids dividing by it.
        std::fprintf(stderr, "%s: %d rows, %.0f %%\n", what, p.Records, p.Total ? 100.0 * p.Done / p.Total : 100.0);
    };
}

}  // namespace

int ImportCommand(const std::string& target, const std::vector<std::string>& args)
{
    const bool members = !args.empty() && args[0] == "members";
    const bool stays = !args.empty() && args[0] == "stays";
    // The size test comes before substr, whose start would otherwise wrap for a short name; a bare
    // ".json" is not taken as a bundle.
    const bool bundle =
        stays && args.size() >= 2 && args[1].size() > 5 && args[1].substr(args[1].size() - 5) == ".json";
    // How many file words follow the kind: one for a member list or a bundle, three for separate
    // stays, fees and settlements.
    const size_t files = members || bundle ? 1 : 3;
    if (!(members || stays) || args.size() < 1 + files)
        return UsageError("import needs members LIST, stays BUNDLE.json or stays STAYS FEES SETTLEMENTS");
    std::string encodingName;
    // Options start behind the files and go in pairs: "members LIST --encoding X" has one file, so
    // the pair is at 2 and 3. A repeated --encoding keeps the last name, and without one the name
    // stays empty.
    for (size_t i = 1 + files; i < args.size(); i += 2) {
        if (args[i] != "--encoding" || i + 1 >= args.size()) return UsageError("unknown option " + args[i]);
        encodingName = args[i + 1];
    }
    try {
        // Resolved before the database is opened, so an exception over the name ends the command
        // without a connection.
        const exchange::TEncoding encoding = exchange::EncodingNamed(encodingName);
        engine::TEngineDataCtl data(engine::OpenConnection(target, engine::CreateSchema::No));
        if (members) {
            const auto c = exchange::ImportMembers(data, args[1], encoding, ProgressLines("members"));
            std::printf("%d families: %d members added, %d updated, %d unchanged, %d enrolments added; "
                        "%d families refused (%s)\n",
                        c.Families, c.Added, c.Updated, c.Unchanged, c.Enrolled, c.RefusedFamilies,
                        exchange::ReportPathFor(args[1]).c_str());
        } else {
            const auto c = bundle ? exchange::ImportFhirStays(data, args[1], Date())
                                  : exchange::ImportStays(data, args[1], args[2], args[3], encoding, Date(),
                                                          ProgressLines("stays"));
            std::printf("%d stays added, %d unchanged, %d refused (%s)\n", c.Added, c.Unchanged, c.Refused,
                        exchange::ReportPathFor(args[1]).c_str());
        }
    } catch (const std::exception& e) {
        std::cerr << "mhosp-sql: " << SummaryOf(e) << "\n";
        if (!DetailsOf(e).empty()) std::cerr << DetailsOf(e) << "\n";
        return 1;
    }
    return 0;
}

int MapCommand(const std::string& target, const std::vector<std::string>& args)
{
    const std::string command = args.empty() ? "" : args[0];
    // The exact counts protect the indexing below: add reads up to args[3], remove up to args[2].
    if (!((command == "add" && args.size() == 4) || (command == "remove" && args.size() == 3) ||
          (command == "list" && args.size() <= 2)))
        return UsageError("map needs add ORGCODE HISCODE ITEMCODE, remove ORGCODE HISCODE or list [ORGCODE]");
    try {
        engine::TEngineDataCtl data(engine::OpenConnection(target, engine::CreateSchema::No));
        if (command == "add") exchange::MapItem(data, args[1], args[2], args[3]);
        if (command == "remove") exchange::UnmapItem(data, args[1], args[2]);
        // Also runs after add and remove, where args[1] is the institution code, so the mappings
        // are shown as they stand after the change. A plain list passes an empty code.
        for (const auto& line : exchange::ListMappings(data, args.size() > 1 ? args[1] : ""))
            std::printf("%s\n", line.c_str());
    } catch (const std::exception& e) {
        std::cerr << "mhosp-sql: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

int ExportCommand(const std::string& target, const std::vector<std::string>& args)
{
    TDate since;
    // The words have fixed places, so the options can't be swapped. The size test comes first to
    // keep the indexing in range, and the last test also fills `since`, which the export uses
    // below.
    if (args.size() != 6 || args[0] != "decisions" || args[1] != "--org" || args[3] != "--since" ||
        !TryStrToDate(args[4], since))
        return UsageError("export needs decisions --org ORGCODE --since yyyy-mm-dd FILE");
    try {
        engine::TEngineDataCtl data(engine::OpenConnection(target, engine::CreateSchema::No));
        std::printf("%d stays written to %s\n", exchange::ExportDecisions(data, args[2], since, args[5]),
                    args[5].c_str());
    } catch (const std::exception& e) {
        std::cerr << "mhosp-sql: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
