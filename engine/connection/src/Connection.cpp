// What both engines share: the statement errors and the procedure registry.
#include "engine/Connection.h"

#include "platform/SysUtils.h"

namespace engine {

void FailStatement(const std::string& databaseMessage, const std::string& statement)
{
    const std::string sql = "SQL: " + statement;
    for (const std::string lead : {kDatabaseBusyText, kConcurrentChangeText, kServerUnreachableText,
                                   kConnectionLostText, kCommitLostText, kUnsafeServerTextsText}) {
        if (databaseMessage == lead) throw EDatabaseError(lead, sql);
        if (databaseMessage.rfind(lead + "\n", 0) == 0)
            throw EDatabaseError(lead, databaseMessage.substr(lead.size() + 1) + "\n" + sql);
    }
    throw EDatabaseError(kStatementFailedText, databaseMessage + "\n" + sql);
}

void Connection::RegisterProcedure(const std::string& name, StoredProcedure procedure)
{
    procedures_[LowerCase(name)] = std::move(procedure);
}

bool Connection::HoldsProcedure(const std::string& name)
{
    if (!HasTable("SysObjects")) return false;
    Variant args[] = {name};
    return QueryNative("select 1 from SysObjects where name = ?", args).RowCount() > 0;
}

Variant Connection::CallProcedure(const std::string& call)
{
    ProcedureCall parsed = ParseProcedureCall(call);
    if (!HoldsProcedure(parsed.Name))
        throw EDatabaseError("Could not find stored procedure '" + parsed.Name + "'.\nSQL: " + call);
    auto it = procedures_.find(LowerCase(parsed.Name));
    if (it != procedures_.end()) return it->second(*this, parsed);
    return CallServerProcedure(parsed, call);
}

Variant Connection::CallServerProcedure(const ProcedureCall& call, const std::string& text)
{
    throw EDatabaseError("Could not find stored procedure '" + call.Name + "'.\nSQL: " + text);
}

void RefuseNul(const std::string& statement)
{
    const size_t at = statement.find('\0');
    if (at != std::string::npos)
        throw EDatabaseError("the statement holds a NUL character (at byte " + std::to_string(at) +
                             ") and is not run\nSQL: " + statement.substr(0, at));
}

bool IsServerUrl(const std::string& target)
{
    return target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0;
}

}  // namespace engine
