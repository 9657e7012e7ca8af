#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <stdexcept>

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
void TTimingDataCtl::CommitTran() { Timed("CommitTran", "", [&] { inner_.CommitTran(); }); }
void TTimingDataCtl::RollbackTran() { Timed("RollbackTran", "", [&] { inner_.RollbackTran(); }); }

std::string SchemaTag()
{
    std::string schema;
    for (const std::string& statement : engine::SchemaStatements()) schema += statement;
    return std::to_string(std::hash<std::string>()(schema) % 1000000);
}

size_t ReadEveryColumn(sqlite3* db, const engine::Translation& statement)
{
    const std::string& sql = statement.Text;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    engine::BindKeyRows(st, statement.Rows);
    const int n = sqlite3_column_count(st);
    std::vector<int64_t> integers;
    std::vector<double> floats;
    std::vector<std::string> texts;
    size_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: integers.push_back(sqlite3_column_int64(st, i)); break;
            case SQLITE_FLOAT: floats.push_back(sqlite3_column_double(st, i)); break;
            case SQLITE_NULL: break;
            default:
                texts.emplace_back(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                   static_cast<size_t>(sqlite3_column_bytes(st, i)));
            }
        }
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(texts);
    return rows;
}

}  // namespace bench
