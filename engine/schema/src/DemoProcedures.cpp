// The fee procedures on SQLite: the scheme's reckoning of the stay, read through the engine's
// own T-SQL layer as the module's statements are.
#include "compensation/Compensation.h"
#include "engine/Connection.h"
#include "engine/FeeProcedures.h"

namespace engine {

namespace {

std::string ArgText(const ProcedureCall& call, const char* name)
{
    Variant v = call.Arg(name);
    return v.IsNull() ? std::string() : v.AsString();
}

Variant Reckoned(Connection& db, const ProcedureCall& call, const char* family)
{
    const compensation::StayKey key{ArgText(call, "OrgCode"), ArgText(call, "CoopMedCode"), ArgText(call, "IDNo"),
                                    ArgText(call, "DiagNo")};
    return Variant(compensation::AnswerForStay([&db](const std::string& tsql) { return db.Query(tsql); }, key, family));
}

}  // namespace

void RegisterDemoProcedures(Connection& db)
{
    db.RegisterProcedure(kFeeProcedure, [](Connection& d, const ProcedureCall& c) { return Reckoned(d, c, "o"); });
    db.RegisterProcedure(kArchiveFeeProcedure,
                         [](Connection& d, const ProcedureCall& c) { return Reckoned(d, c, "s"); });
}

}  // namespace engine
