/*
 * Forwards database calls to the wrapped SQLite control and logs each with start and end times
 * measured from a shared origin. The overrides here pass their work as a lambda to one timing
 * helper, which appends to the call list; restarting empties that list and moves the origin. A
 * separate function condenses the schema's statements into a short number.
 */
#include "BenchSupport.h"

#include <functional>

#include "engine/Schema.h"

namespace bench {

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

void TTimingDataCtl::Restart()
{
    Calls.clear();
    origin_ = Clock::now();
}

template <class F>
void TTimingDataCtl::Timed(const char* what, const std::string& sql, F run)
{
    // The entry is added only after run returns, so a call that throws leaves no record.
    const double start = MsSince(origin_);
    run();
    Calls.push_back({what, sql, start, MsSince(origin_)});
}

TDataPacket TTimingDataCtl::OpenSql(const std::string& sql)
{
    TDataPacket packet;
    Timed("OpenSql", sql, [&] { packet = inner_.OpenSql(sql); });
    return packet;
}

void TTimingDataCtl::execSql(const std::string& sql) { Timed("execSql", sql, [&] { inner_.execSql(sql); }); }
void TTimingDataCtl::BeginTran() { Timed("BeginTran", "", [&] { inner_.BeginTran(); }); }
void TTimingDataCtl::BeginTranFor(const std::vector<std::string>& scopes)
{
    Timed("BeginTran", "", [&] { inner_.BeginTranFor(scopes); });
}
void TTimingDataCtl::CommitTran() { Timed("CommitTran", "", [&] { inner_.CommitTran(); }); }
void TTimingDataCtl::RollbackTran() { Timed("RollbackTran", "", [&] { inner_.RollbackTran(); }); }

std::string SchemaTag()
{
    std::string schema;
    for (const std::string& statement : engine::SchemaStatements()) schema += statement;
    // The remainder keeps the tag to at most six digits, without leading zeros.
    return std::to_string(std::hash<std::string>()(schema) % 1000000);
}

}  // namespace bench
