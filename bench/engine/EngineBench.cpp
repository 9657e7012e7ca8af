// The engine beside SQLite's C API on a database of 100,000 registrations.
//
// Each benchmark times the engine (DataCtl: translation, statements, data packet) and, in the
// same iteration, the floor: the same statements already translated, prepared and stepped
// through the C API, every column of every row read by its type into a plain vector.
// Counters: engine_ms and floor_ms per iteration, engine/floor = their ratio (aim: <= 1.2); for
// a bill also translate_ms, the part of engine_ms spent translating its statements.
//
// The database is built once (about half a minute) and kept in the temporary directory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

#include "BenchStays.h"
#include "StatementForms.h"
#include "engine/Database.h"
#include "support/ReadEveryColumn.h"

using namespace enginetest;

namespace {

class Stopwatch {
public:
    void Start() { start_ = std::chrono::steady_clock::now(); }
    double Stop() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

private:
    std::chrono::steady_clock::time_point start_;
};

double PerIterationMs(const benchmark::State& state, double seconds)
{
    return seconds / static_cast<double>(state.iterations()) * 1e3;
}

void Report(benchmark::State& state, double engine, double floor)
{
    state.counters["engine_ms"] = PerIterationMs(state, engine);
    state.counters["floor_ms"] = PerIterationMs(state, floor);
    state.counters["engine/floor"] = engine / floor;
}

void BM_BillMakingList(benchmark::State& state)
{
    auto db = SqliteBenchDatabase();
    engine::TSqliteDataCtl ctl(db);
    const std::string sql = BillMakingList(false);
    const engine::Translation translated = db->TranslateWithRows(sql);
    double engineTime = 0, floorTime = 0;
    size_t rows = 0;
    Stopwatch w;
    for (auto _ : state) {
        w.Start();
        TDataPacket p = ctl.OpenSql(sql);
        ctl.CloseSql();
        double e = w.Stop();
        rows = p.RowCount();
        benchmark::DoNotOptimize(p);
        bench::TFloorCells cells;
        w.Start();
        bench::ReadEveryColumn(db->Handle(), translated, cells);
        double f = w.Stop();
        benchmark::DoNotOptimize(cells);
        engineTime += e;
        floorTime += f;
        state.SetIterationTime(e);
    }
    state.counters["rows"] = static_cast<double>(rows);
    Report(state, engineTime, floorTime);
}

void BM_SaveBill(benchmark::State& state)
{
    auto db = SqliteBenchDatabase();
    engine::TSqliteDataCtl ctl(db);
    const auto keys = UnbilledKeys(*db, static_cast<int>(state.range(0)));
    if (keys.size() != static_cast<size_t>(state.range(0))) {
        state.SkipWithError("not enough unbilled registrations");
        return;
    }
    const std::string condition = Condition(keys);
    const std::string next = NextBillNo(kBillCode);
    sqlite3* raw = db->Handle();
    double engineTime = 0, floorTime = 0, translateTime = 0;
    Stopwatch w;
    for (auto _ : state) {
        // the engine, as the module saves a bill
        w.Start();
        ctl.BeginTran();
        TDataPacket p = ctl.OpenSql(next);
        ctl.CloseSql();
        std::string n = std::to_string(p.Cell(0, 0).AsInteger() + 1);
        ctl.execSql(InsertBill(kBillCode, n, "城关镇卫生院", "2024-06-30", "王建国", condition));
        ctl.execSql(UpdateBilledRegistrations(kBillCode, n, condition));
        ctl.CommitTran();
        double e = w.Stop();
        Unbill(*db, std::stoll(n));

        // the floor: the same statements, translated beforehand (as the engine translates them)
        w.Start();
        const engine::Translation insert =
            db->TranslateWithRows(InsertBill(kBillCode, n, "城关镇卫生院", "2024-06-30", "王建国", condition));
        const engine::Translation update = db->TranslateWithRows(UpdateBilledRegistrations(kBillCode, n, condition));
        const engine::Translation nextSql = db->TranslateWithRows(next);
        translateTime += w.Stop();
        bench::TFloorCells cells;
        w.Start();
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        bench::ReadEveryColumn(raw, nextSql, cells);
        bench::ReadEveryColumn(raw, insert, cells);
        bench::ReadEveryColumn(raw, update, cells);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        double f = w.Stop();
        Unbill(*db, std::stoll(n));
        engineTime += e;
        floorTime += f;
        state.SetIterationTime(e);
    }
    Report(state, engineTime, floorTime);
    state.counters["translate_ms"] = PerIterationMs(state, translateTime);
}

}  // namespace

BENCHMARK(BM_BillMakingList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveBill)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
