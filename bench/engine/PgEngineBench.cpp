// The server engine beside raw libpq and beside the SQLite engine, on databases of 100,000
// registrations made from the same demo data.
//
// Each benchmark times the PostgreSQL engine (DataCtl: translation, statements, data packet)
// and, in the same iteration, raw libpq: the same statements already translated (their key
// arrays bound), each cell read once by its type into its column, texts in one arena per
// column; and the SQLite engine on its own database. Counters: engine_ms, libpq_ms, sqlite_ms per
// iteration and engine/libpq (aim: <= 1.2); for the list memory_ms, the same rows taken from
// memory (no database) into the same columns.
//
// The list runs on 100,000 discharged stays without a bill; the save takes 10,000 stays of the
// demo data at scale 500 (100,000 registrations). The server: MHOSP_BENCH_PG=
// postgresql://USER@HOST:PORT/ (its databases mhosp_bench and mhosp_bench_list are made and
// seeded once, some minutes), else a throw-away cluster of scripts/pg-test-cluster.sh that lives
// as long as the benchmark. The SQLite databases are kept in the temporary directory, named by
// a hash of the schema and of what seeded them (the demo one is engine_bench's).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <chrono>
#include <filesystem>

#include "BenchStays.h"
#include "StatementForms.h"
#include "engine/Database.h"
#include "engine/DemoData.h"
#include "engine/PgDatabase.h"
#include "engine/Schema.h"
#include "support/BenchServer.h"
#include "support/ReadEveryColumnPg.h"
#include "support/SeedTag.h"

using namespace enginetest;

namespace {

std::shared_ptr<engine::PgDatabase> PgBenchDatabase()
{
    static bench::TBenchServer server("bench");
    static std::shared_ptr<engine::PgDatabase> db = [] {
        auto d = engine::OpenPgDatabase(server.Url("mhosp_bench"), engine::CreateSchema::IfNew);
        if (d->Query(" select count(*) from o_CbZyBxDj ").Cell(0, 0).AsInteger() == 0) SeedBenchData(*d);
        return d;
    }();
    return db;
}

// 100,000 discharged stays without a bill, in SQL both engines run.
constexpr const char* kListStays =
    "with recursive n(i) as (select 1 union all select i+1 from n where i<100000) "
    "insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,Sex,"
    "Age,AgeUnit,InDate,OutDate,DayCount,JsDate,PatientNo,IllCode,IllName,DoctorName,TotalFee,CanFreeFee,FreeFee,Ke,"
    "ExpenseKind,ExpressionsID,LimitDef,InputerCode,InputerName,InterfaceIn,AreaCode) "
    "select '320101','C'||i,1,1,'320101','城关镇卫生院','病人'||i,'户主'||i,'男',40,'岁','2024-03-01','2024-03-08',7,"
    "'2024-03-09','Z'||i,'I10','高血压','李医生',100+(i%50),80+(i%40),50,0,'21','GS01','0','u01','张三','2','3201' "
    "from n";

// The bill-making list's databases: 100,000 stays to list, the same on both engines.
template <class Db> std::shared_ptr<Db> WithListStays(std::shared_ptr<Db> db)
{
    if (db->Query(" select count(*) from o_CbZyBxDj ").Cell(0, 0).AsInteger() == 0) {
        db->ExecNative(kListStays);
        db->ExecNative("ANALYZE");
    }
    return db;
}

std::shared_ptr<engine::PgDatabase> PgListDatabase()
{
    static std::shared_ptr<engine::PgDatabase> db =
        WithListStays(engine::OpenPgDatabase(PgBenchDatabase()->Url() + "_list", engine::CreateSchema::IfNew));
    return db;
}

std::shared_ptr<engine::Database> SqliteListDatabase()
{
    static std::shared_ptr<engine::Database> db = WithListStays(engine::OpenDatabase(
        (std::filesystem::temp_directory_path() / ("mhosp-pg-bench-list-" + bench::SeedTag(kListStays) + ".db"))
            .string()));
    return db;
}

// A second, bare libpq connection to the bench database.
PGconn* RawConnection()
{
    static PGconn* conn = bench::RawConnection(PgBenchDatabase()->Url());
    return conn;
}

class Stopwatch {
public:
    void Start() { start_ = std::chrono::steady_clock::now(); }
    double Stop() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

private:
    std::chrono::steady_clock::time_point start_;
};

struct Times {
    double Engine = 0, Raw = 0, Sqlite = 0;
};

void Report(benchmark::State& state, const Times& t)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = t.Engine / n * 1e3;
    state.counters["libpq_ms"] = t.Raw / n * 1e3;
    state.counters["sqlite_ms"] = t.Sqlite / n * 1e3;
    state.counters["engine/libpq"] = t.Engine / t.Raw;
}

void BM_PgBillMakingList(benchmark::State& state)
{
    auto db = PgListDatabase();
    auto sqlite = SqliteListDatabase();
    static PGconn* raw = bench::RawConnection(db->Url());
    engine::TEngineDataCtl ctl(db), sqliteCtl(sqlite);
    const std::string sql = BillMakingList(false);
    const std::string translated = db->Translate(sql);
    Times t;
    size_t rows = 0;
    double memoryMs = 0;
    Stopwatch w;
    for (auto _ : state) {
        w.Start();
        TDataPacket p = ctl.OpenSql(sql);
        ctl.CloseSql();
        const double e = w.Stop();
        rows = p.RowCount();
        if (memoryMs == 0) memoryMs = bench::FromMemoryMs({&p, 1});
        bench::TFloorCells cells;
        w.Start();
        bench::RawRun(raw, translated, cells);
        t.Raw += w.Stop();
        benchmark::DoNotOptimize(cells);
        w.Start();
        benchmark::DoNotOptimize(sqliteCtl.OpenSql(sql));
        t.Sqlite += w.Stop();
        t.Engine += e;
        state.SetIterationTime(e);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["memory_ms"] = memoryMs;
    Report(state, t);
}

// The scope the module's save writes in: its institution's.
const std::vector<std::string> kSaveScopes = {"org:" + kBillCode};

// The module's save of a bill: the next number, the bill, the stays onto it, in one transaction.
int64_t SaveBill(IDataCtl& ctl, const std::string& condition)
{
    ctl.BeginTranFor(kSaveScopes);
    TDataPacket p = ctl.OpenSql(NextBillNo(kBillCode));
    ctl.CloseSql();
    const int64_t n = p.Cell(0, 0).AsInteger() + 1;
    ctl.execSql(InsertBill(kBillCode, std::to_string(n), "城关镇卫生院", "2024-06-30", "王建国", condition));
    ctl.execSql(UpdateBilledRegistrations(kBillCode, std::to_string(n), condition));
    ctl.CommitTran();
    return n;
}

void BM_PgSaveBill(benchmark::State& state)
{
    auto db = PgBenchDatabase();
    auto sqlite = SqliteBenchDatabase();
    engine::TEngineDataCtl ctl(db), sqliteCtl(sqlite);
    const auto keys = UnbilledKeys(*db, static_cast<int>(state.range(0)));
    const auto sqliteKeys = UnbilledKeys(*sqlite, static_cast<int>(state.range(0)));
    if (keys.size() != static_cast<size_t>(state.range(0)) || sqliteKeys.size() != keys.size()) {
        state.SkipWithError("not enough unbilled registrations");
        return;
    }
    const std::string condition = Condition(keys), sqliteCondition = Condition(sqliteKeys);
    Times t;
    Stopwatch w;
    for (auto _ : state) {
        w.Start();
        const int64_t n = SaveBill(ctl, condition);
        const double e = w.Stop();
        Unbill(*db, n);

        // raw libpq: the same statements, translated beforehand, the scope's locks taken alike
        const std::string number = std::to_string(n);
        const std::string locks = bench::ScopeLocks(kSaveScopes);
        const std::string next = db->Translate(NextBillNo(kBillCode));
        const engine::PgStatement insert =
            db->TranslateBound(InsertBill(kBillCode, number, "城关镇卫生院", "2024-06-30", "王建国", condition));
        const engine::PgStatement update = db->TranslateBound(UpdateBilledRegistrations(kBillCode, number, condition));
        bench::TFloorCells cells;
        w.Start();
        bench::RawRun(RawConnection(), bench::kBeginScoped, cells);
        bench::RawRun(RawConnection(), locks, cells);
        bench::RawRun(RawConnection(), next, cells);
        bench::RawRun(RawConnection(), insert.Text, cells, insert.Arrays);
        bench::RawRun(RawConnection(), update.Text, cells, update.Arrays);
        bench::RawRun(RawConnection(), bench::kCommitScoped, cells);
        t.Raw += w.Stop();
        Unbill(*db, n);

        w.Start();
        const int64_t s = SaveBill(sqliteCtl, sqliteCondition);
        t.Sqlite += w.Stop();
        Unbill(*sqlite, s);
        t.Engine += e;
        state.SetIterationTime(e);
    }
    Report(state, t);
}

}  // namespace

BENCHMARK(BM_PgBillMakingList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PgSaveBill)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
