// The bill history tab at scale, through the window against the embedded engine: an
// institution with 2,000 bills (1,000 working, 1,000 archived) covering 100,000 stays, one of
// the working bills holding 10,000 of them.
//
//   BM_RefreshOldOrgTree: the tab's refresher as the window's start-up runs it, timed from its
//     statement to the next one (the statement, the tree of 2,000 bills, emptying the list);
//   BM_FocusBillOf10000: a click on the bill of 10,000 stays (its statement, the list, totals).
//
// Counters: window_ms (the whole step), engine_ms (DataCtl.OpenSql of the step's statement) and
// floor_ms (the same statement, as the engine runs it, prepared and stepped through SQLite's C
// API with every column of every row read by its type), each the fastest of the runs; and
// engine/floor (aim: <= 1.2) and window/floor, each the median over the runs of the ratio
// within a run, where the engine and the floor ran one after the other on an equally loaded
// machine.
//
// The seeded database is kept under the build folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/Database.h"
#include "support/ModuleTestSupport.h"
#include "support/ReadEveryColumn.h"
#include "support/SeedTag.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::MsSince;

constexpr int kBills = 2000;
constexpr int kStays = 100000;
constexpr int kBigBillStays = 10000;
constexpr int kBigBill = kBills;  // the highest working bill
constexpr int kRuns = 15;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// Bills 1 to 1,000 archived, 1,001 to 2,000 working, all in second review; the first 10,000
// stays on bill 2,000, the others spread over bills 1 to 1,999.
void SeedBills(engine::Database& db)
{
    db.ExecSqlite("insert into p_Ylfwdw(OrgCode,OrgName,AreaCode) values('320101','城关镇卫生院','3201')");
    const Variant counts[] = {Variant(kBills), Variant(kBills / 2)};
    for (const char* family : {"o", "s"})
        db.ExecSqlite(std::string("with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                                  "insert into ") +
                          family +
                          "_CbZyZdb(BillCode,BillNo,BillName,WriteDate,Fee,CanFreeFee,CheckFee1,CheckFee,"
                          "CheckStatus,PrincipalName) select '320101',i,'城关镇卫生院',"
                          "date('2024-01-01','+'||(i%300)||' days'),5000+i,4000+i,3900+i,3800+i,'4','王建国' from n"
                          " where (i>?)=" +
                          (family[0] == 'o' ? "1" : "0"),
                      counts);
    const Variant stays[] = {Variant(kStays),        Variant(kBigBillStays), Variant(kBigBill),
                             Variant(kBigBillStays), Variant(kBills - 1),    Variant(kBills / 2)};
    for (const char* family : {"o", "s"})
        db.ExecSqlite(
            std::string("with recursive n(i) as (select 1 union all select i+1 from n where i<?), "
                        "b(i,bill) as (select i,case when i<=? then ? else 1+(i-?-1)%? end from n) "
                        "insert into ") +
                family +
                "_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,"
                "Sex,Age,AgeUnit,InDate,OutDate,DayCount,JsDate,PatientNo,IllCode,IllName,DoctorName,TotalFee,"
                "CanFreeFee,FreeFee,Ke,ExpenseKind,ExpressionsID,LimitDef,InputerCode,InputerName,InterfaceIn,"
                "AreaCode,CheckerCode1,CheckOneFee,CheckFee,BillCode,BillNo) "
                "select '320101',printf('C%06d',i),1+i%3,1,'320101','城关镇卫生院','病人'||i,'户主'||i,'男',40,'岁',"
                "date('2024-01-01','+'||(i%50)||' days'),date('2024-03-01','+'||(i%40)||' days'),7,"
                "date('2024-03-09','+'||(i%60)||' days'),'Z'||i,'I10','高血压','李医生',100+(i%50),80+(i%40),50,"
                "0,'21','GS01','0','u01','张三','2','3201','2001',78,76,'320101',bill from b where (bill>?)=" +
                (family[0] == 'o' ? "1" : "0"),
            stays);
    db.ExecSqlite("ANALYZE");
}

fs::path SeededFile()
{
    const fs::path dir = MHOSP_BENCH_CACHE_DIR;
    fs::create_directories(dir);
    const fs::path file =
        dir / ("history-" +
               bench::SeedTag("history bills " + std::to_string(kBills) + " stays " + std::to_string(kStays)) + ".db");
    if (!fs::exists(file)) {
        const fs::path part = file.string() + ".part";
        fs::remove(part);
        {
            auto db = engine::OpenDatabase(part.string(), engine::CreateSchema::IfNew);
            db->Begin();
            SeedBills(*db);
            db->Commit();
        }
        fs::rename(part, file);
    }
    return file;
}

struct TStep {
    double WindowMs = 0, EngineMs = 0;
    std::string Sql;
};

class THistoryWindow {
public:
    THistoryWindow()
    {
        fs::copy_file(SeededFile(), env_.Dir.File("bench.db"));
        db_ = engine::OpenDatabase(env_.Dir.File("bench.db"), engine::CreateSchema::No);
        timing_ = std::make_shared<bench::TTimingDataCtl>(db_);
        env_.Data = std::make_shared<mt::TRecordingDataCtl>(timing_);
        tree_ = env_.Find<TdxTreeList>("dxTLOldOrg");
        list_ = env_.Find<TdxTreeList>("dxTLOldBill");
    }

    // The start-up, from the tab's statement to the next one.
    TStep Refresh()
    {
        env_.Window().Hide();
        timing_->Restart();
        env_.Show();
        const auto& reads = timing_->Calls;  // the start-up writes nothing
        for (size_t i = 0; i + 1 < reads.size(); ++i)
            if (reads[i].Sql.find("as Type") != std::string::npos) {
                if (tree_->Count() != 1 || tree_->Items(0)->Count() != kBills)
                    throw std::runtime_error("tree not filled");
                return {reads[i + 1].Start - reads[i].Start, reads[i].End - reads[i].Start, reads[i].Sql};
            }
        throw std::runtime_error("the tab's statement was not sent");
    }

    TStep FocusBigBill()
    {
        if (!tree_->TopNode()) Refresh();
        tree_->FocusNode(tree_->Items(0));  // away from the bill, so that the next focus reloads
        TdxTreeListNode* bill = tree_->Items(0)->Items(0);
        if (bill->Strings(3) != std::to_string(kBigBill)) throw std::runtime_error("not the big bill");
        timing_->Restart();
        const auto start = Clock::now();
        tree_->FocusNode(bill);
        const double ms = MsSince(start);
        if (list_->Count() != kBigBillStays || timing_->Calls.size() != 1) throw std::runtime_error("list not filled");
        const bench::TTimedCall& read = timing_->Calls.front();
        return {ms, read.End - read.Start, read.Sql};
    }

    double FloorMs(const std::string& tsql)
    {
        const engine::Translation statement = db_->TranslateWithRows(tsql);
        const auto start = Clock::now();
        bench::TFloorCells cells;
        bench::ReadEveryColumn(db_->Handle(), statement, cells);
        return MsSince(start);
    }

private:
    mt::TModuleEnv env_;
    std::shared_ptr<engine::Database> db_;
    std::shared_ptr<bench::TTimingDataCtl> timing_;
    TdxTreeList* tree_ = nullptr;
    TdxTreeList* list_ = nullptr;
};

template <class TRun> void RunSteps(benchmark::State& state, TRun run)
{
    std::vector<double> window, engineMs, floor, engineRatio, windowRatio;
    for (auto _ : state) {
        THistoryWindow history;
        run(history);  // warms the page cache and the statement caches
        for (int i = 0; i < kRuns; ++i) {
            const TStep step = run(history);
            window.push_back(step.WindowMs);
            engineMs.push_back(step.EngineMs);
            floor.push_back(history.FloorMs(step.Sql));
            engineRatio.push_back(engineMs.back() / floor.back());
            windowRatio.push_back(window.back() / floor.back());
        }
        state.SetIterationTime(Fastest(window) / 1000);
    }
    state.counters["window_ms"] = Fastest(window);
    state.counters["engine_ms"] = Fastest(engineMs);
    state.counters["floor_ms"] = Fastest(floor);
    state.counters["engine/floor"] = Median(engineRatio);
    state.counters["window/floor"] = Median(windowRatio);
}

void BM_RefreshOldOrgTree(benchmark::State& state)
{
    RunSteps(state, [](THistoryWindow& h) { return h.Refresh(); });
}
BENCHMARK(BM_RefreshOldOrgTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FocusBillOf10000(benchmark::State& state)
{
    RunSteps(state, [](THistoryWindow& h) { return h.FocusBigBill(); });
}
BENCHMARK(BM_FocusBillOf10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
