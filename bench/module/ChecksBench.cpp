// The checks over a seeded month on the embedded engine: 50 institutions, 10,000 stays of 50 fee
// items each (500,000), with planted faults (every 100th stay an item dated before admission,
// every 100th from the 50th an item more reimbursable than its amount). The whole month's
// recompute, and a bill's 50 stays as the clinic's save checks them.
#include <benchmark/benchmark.h>

#include "common/uChecks.h"
#include "common/uServices.h"
#include "support/FixtureSupport.h"

namespace {

using namespace mt;

// The seed's recursions start at 0 and use these values less 1 as their limit: 50 items are X0 to
// X49, 10,000 stays M0 to M9999.
constexpr int kStays = 10000;
constexpr int kItems = 50;

// The order is fixed: the fee items are selected from the stays, and the faults are then planted
// by updating those items. One transaction spans it all, which spares a commit per statement.
void SeedMonth(TFixtureDb& db)
{
    auto& c = db.Db();
    c.Begin();
    c.ExecNative("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<49) "
                 "INSERT INTO p_Ylfwdw(OrgCode,OrgName,AreaCode,OrgLevel) SELECT 'O'||i,'机构'||i,'3201','1' FROM n");
    c.ExecNative("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(kItems - 1) +
                 ") INSERT INTO p_BxXm(ItemCode,ItemName,Price,ItemClass) SELECT 'X'||i,'项目'||i,2,'甲' FROM n");
    // The totals match the items inserted next: 50 items of 2 each make 100. Stay 1234 is admitted
    // 14 days after 2024-03-01, on 2024-03-15, and discharged five days later.
    c.ExecNative(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(kStays - 1) +
        ") INSERT INTO o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,Sex,Age,InDate,OutDate,DayCount,TotalFee,"
        "CanFreeFee,BillCode,BillNo) SELECT 'O'||(i%50),'M'||i,1,1,'男',40,date('2024-03-01','+'||(i%20)||' days'),"
        "date('2024-03-06','+'||(i%20)||' days'),5," +
        std::to_string(2 * kItems) + "," + std::to_string(2 * kItems) + ",'O'||(i%50),1+i/50 FROM n");
    // The join without a condition pairs each stay with each k, giving 500,000 rows. FeeNo starts
    // at 1 while the item codes start at X0, and YyDate is the day of admission, so no item is
    // dated too early yet.
    c.ExecNative(
        "WITH RECURSIVE f(k) AS (SELECT 0 UNION ALL SELECT k+1 FROM f WHERE k<" + std::to_string(kItems - 1) +
        ") INSERT INTO o_CbZyBxDjZb(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,ItemCode,ItemName,Price,Num,Fee,"
        "CanFreeFee,FeeTypeCode,YyDate) SELECT d.OrgCode,d.CoopMedCode,1,1,f.k+1,'X'||f.k,'项目'||f.k,2,1,2,2,'01',"
        "d.InDate FROM o_CbZyBxDj d, f");
    // The planted faults.
    c.ExecNative("UPDATE o_CbZyBxDjZb SET YyDate=date(YyDate,'-10 days') WHERE FeeNo=1 AND "
                 "CAST(substr(CoopMedCode,2) AS INTEGER)%100=0");
    // Hits M50, M150 and so on, one item each: 3 reimbursable against a fee of 2.
    c.ExecNative(
        "UPDATE o_CbZyBxDjZb SET CanFreeFee=3 WHERE FeeNo=1 AND CAST(substr(CoopMedCode,2) AS INTEGER)%100=50");
    c.Commit();
}

struct TMonth {
    TServicesEnv Env;
    TMonth()
    {
        ConnectServices();
        SeedMonth(Env.Db);
    }
};

TMonth& Month()
{
    // Seeded on the first call and then shared by both benchmarks, so whichever runs first pays
    // for it, outside its timed loop.
    static TMonth month;
    return month;
}

void BM_ChecksWholeMonth(benchmark::State& state)
{
    TMonth& m = Month();
    for (auto _ : state) RecomputeHits("1=1", {});
    const std::string found =
        m.Env.Db.Scalar("select count(*) from o_CbZyCheckHit h where (h.RuleCode='R05' and "
                        "h.CoopMedCode in (select CoopMedCode from o_CbZyBxDj where "
                        "cast(substring(CoopMedCode,2,10) as int)%100=0)) or (h.RuleCode='R22' and "
                        "h.CoopMedCode in (select CoopMedCode from o_CbZyBxDj where "
                        "cast(substring(CoopMedCode,2,10) as int)%100=50))");
    // 10,000 / 100 stays for each of the two faults; a fixed number that must follow a change of
    // kStays.
    state.counters["planted"] = 200;
    // Counts rows of hits and not stays, so a rule hitting one planted stay twice would count
    // twice.
    state.counters["found"] = std::stod(found);
    state.counters["hits"] = std::stod(m.Env.Db.Scalar("select count(*) from o_CbZyCheckHit"));
}
BENCHMARK(BM_ChecksWholeMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

// A bill's stays: the 50 stays of bill O0/1.
void BM_ChecksBillOfFiftyStays(benchmark::State& state)
{
    // Called only to have the month seeded and the services connected; the result is not needed.
    Month();
    const std::string where = BillStaysWhere("O0", "1");
    for (auto _ : state) RecomputeHits(where, {});
}
BENCHMARK(BM_ChecksBillOfFiftyStays)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
