/*
 * Forwards database calls to an inner engine object and logs each timed one with its text, start
 * and end, measured from a shared origin. Restart empties the log and moves that origin, so it
 * belongs just before the stretch to be measured.
 */
#include "BenchSupport.h"

namespace bench {

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void TTimingDataCtl::Restart()
{
    Calls.clear();
    Packets.clear();
    origin_ = Clock::now();
}

template <class F> void TTimingDataCtl::Timed(const char* what, const std::string& sql, F run)
{
    const double start = MsSince(origin_);
    run();
    // Reached only if the call returns; one that throws leaves no entry.
    Calls.push_back({what, sql, start, MsSince(origin_)});
}

TDataPacket TTimingDataCtl::OpenSql(const std::string& sql)
{
    TDataPacket packet;
    Timed("OpenSql", sql, [&] { packet = inner_.OpenSql(sql); });
    // Copied after the entry is closed, so the cost falls in the gap before the next call.
    if (KeepPackets) Packets.push_back(packet);
    return packet;
}

void TTimingDataCtl::execSql(const std::string& sql)
{
    Timed("execSql", sql, [&] { inner_.execSql(sql); });
}
void TTimingDataCtl::BeginTran()
{
    Timed("BeginTran", "", [&] { inner_.BeginTran(); });
}
void TTimingDataCtl::BeginTranFor(const std::vector<std::string>& scopes)
{
    std::string lines;
    for (const std::string& scope : scopes) lines += scope + "\n";
    Timed("BeginTranFor", lines, [&] { inner_.BeginTranFor(scopes); });
}
void TTimingDataCtl::CommitTran()
{
    Timed("CommitTran", "", [&] { inner_.CommitTran(); });
}
void TTimingDataCtl::RollbackTran()
{
    Timed("RollbackTran", "", [&] { inner_.RollbackTran(); });
}

}  // namespace bench
