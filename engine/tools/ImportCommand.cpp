#include "ImportCommand.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "engine/OpenConnection.h"
#include "exchange/MemberImport.h"

namespace {

int UsageError(const std::string& why)
{
    std::cerr << "mhosp-sql: " << why << "\n\n" << kImportUsage;
    return 2;
}

// A line on stderr at most every few seconds.
exchange::TProgressFn ProgressLines(const char* what)
{
    auto last = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    return [last, what](const exchange::TProgress& p) {
        const auto now = std::chrono::steady_clock::now();
        if (now - *last < std::chrono::seconds(3) && p.Done < p.Total) return;
        *last = now;
        std::fprintf(stderr, "%s: %d rows, %.0f %%\n", what, p.Records, p.Total ? 100.0 * p.Done / p.Total : 100.0);
    };
}

}  // namespace

int ImportCommand(const std::string& target, const std::vector<std::string>& args)
{
    if (args.size() < 2 || args[0] != "members") return UsageError("import needs members LIST");
    std::string encodingName;
    for (size_t i = 2; i < args.size(); i += 2) {
        if (args[i] != "--encoding" || i + 1 >= args.size()) return UsageError("unknown option " + args[i]);
        encodingName = args[i + 1];
    }
    try {
        const exchange::TEncoding encoding = exchange::EncodingNamed(encodingName);
        auto db = engine::OpenConnection(target, engine::CreateSchema::No);
        engine::TEngineDataCtl data(std::move(db));
        const auto c = exchange::ImportMembers(data, args[1], encoding, ProgressLines("members"));
        std::printf("%d families: %d members added, %d updated, %d unchanged, %d enrolments added; "
                    "%d families refused (%s)\n",
                    c.Families, c.Added, c.Updated, c.Unchanged, c.Enrolled, c.RefusedFamilies,
                    exchange::ReportPathFor(args[1]).c_str());
    } catch (const std::exception& e) {
        std::cerr << "mhosp-sql: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
