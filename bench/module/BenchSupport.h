// What the module's benchmarks share: a DataCtl that times every call.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/Database.h"

namespace bench {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start);

// Every DataCtl call with its start and end, in ms from the last Restart.
struct TTimedCall {
    std::string What, Sql;
    double Start = 0, End = 0;
};

class TTimingDataCtl : public IDataCtl {
public:
    explicit TTimingDataCtl(std::shared_ptr<engine::Connection> db) : inner_(std::move(db)) {}
    std::vector<TTimedCall> Calls;
    bool KeepPackets = false;          // (a copy costs time: for a click that is not timed)
    std::vector<TDataPacket> Packets;  // with KeepPackets, what each OpenSql since the last Restart returned
    void Restart();
    TDataPacket OpenSql(const std::string& sql) override;
    void CloseSql() override { inner_.CloseSql(); }
    void execSql(const std::string& sql) override;
    void BeginTran() override;
    void BeginTranFor(const std::vector<std::string>& scopes) override;  // its Sql: the scopes, one a line
    void CommitTran() override;
    void RollbackTran() override;
    Variant ExecProc(const std::string& call) override { return inner_.ExecProc(call); }

private:
    template <class F> void Timed(const char* what, const std::string& sql, F run);
    engine::TEngineDataCtl inner_;
    Clock::time_point origin_ = Clock::now();
};

}  // namespace bench
