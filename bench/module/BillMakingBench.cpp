// Saving a bill of 10,000 ticked stays out of a list of 100,000, and ticking all 100,000,
// through the window against the embedded engine. Beside each time: the engine's own time
// for the statements the window sent (replayed straight on the database, same state).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/ModuleTestSupport.h"

namespace {

constexpr int kListRows = 100000;
constexpr int kBillRows = 10000;

void SeedDischargedStays(engine::Database& db, int rows)
{
    db.ExecSqlite("insert into p_Ylfwdw(OrgCode,OrgName,AreaCode) values('320101','城关镇卫生院','3201')");
    const Variant count[] = {Variant(rows)};
    db.ExecSqlite(
        "with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
        "insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,"
        "Sex,Age,AgeUnit,InDate,OutDate,DayCount,JsDate,PatientNo,IllCode,IllName,DoctorName,TotalFee,CanFreeFee,"
        "FreeFee,Ke,ExpenseKind,ExpressionsID,LimitDef,InputerCode,InputerName,InterfaceIn,AreaCode) "
        "select '320101',printf('C%06d',i),1+i%3,1,'320101','城关镇卫生院','病人'||i,'户主'||i,'男',40,'岁',"
        "'2024-03-01','2024-03-08',7,date('2024-03-09','+'||(i%60)||' days'),'Z'||i,'I10','高血压','李医生',"
        "100+(i%50),80+(i%40),50,0,'21','GS01','0','u01','张三','2','3201' from n",
        count);
}

void ForgetBills(engine::Database& db)
{
    db.Exec(" update o_CbZyBxDj set BillCode=null,BillNo=null ");
    db.Exec(" delete from o_CbZyZdb ");
}

// Runs the recorded calls straight on the database; returns the milliseconds they took.
double ReplayMs(engine::Database& db, const std::vector<std::string>& calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& call : calls) {
        if (call.starts_with("OpenSql:")) benchmark::DoNotOptimize(db.Query(call.substr(8)));
        else if (call.starts_with("execSql:")) db.Exec(call.substr(8));
        else if (call == "BeginTran") db.Begin();
        else if (call == "CommitTran") db.Commit();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> CallsFrom(const mt::TModuleEnv& env, size_t from)
{
    return {env.Data->Calls.begin() + static_cast<std::ptrdiff_t>(from), env.Data->Calls.end()};
}

// The calls up to and including CommitTran: the saving itself, without the reloading tabs.
std::vector<std::string> UpToCommit(const std::vector<std::string>& calls)
{
    std::vector<std::string> saving;
    for (const std::string& call : calls) {
        saving.push_back(call);
        if (call == "CommitTran") break;
    }
    return saving;
}

void BM_SaveBillOf10000From100000(benchmark::State& state)
{
    mt::TModuleEnv env;
    SeedDischargedStays(env.Db.Db(), kListRows);
    env.Show();
    TdxTreeList* list = env.Find<TdxTreeList>("dxTLUp");
    const int tick = mt::ColumnOf(list, "dxTLUpCheck");
    double engineSaveMs = 0, engineAllMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ForgetBills(env.Db.Db());
        env.Window().Hide();
        env.Show();
        for (int i = 0; i < kBillRows; ++i) list->Items(i)->SetValues(tick, "1");
        env.Func->Hints.clear();
        const size_t from = env.Data->Calls.size();
        state.ResumeTiming();

        env.Find<TButton>("btnSave")->Click();

        state.PauseTiming();
        if (env.Func->Hints != std::vector<std::string>{"制单成功！"} || list->Count() != kListRows - kBillRows) {
            state.SkipWithError("the bill was not saved");
            break;
        }
        const std::vector<std::string> calls = CallsFrom(env, from);
        ForgetBills(env.Db.Db());
        engineSaveMs += ReplayMs(env.Db.Db(), UpToCommit(calls));
        ForgetBills(env.Db.Db());
        engineAllMs += ReplayMs(env.Db.Db(), calls);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["engine_save_ms"] = engineSaveMs / n;
    state.counters["engine_click_ms"] = engineAllMs / n;
}
BENCHMARK(BM_SaveBillOf10000From100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TickAll100000(benchmark::State& state)
{
    mt::TModuleEnv env;
    SeedDischargedStays(env.Db.Db(), kListRows);
    env.Show();
    auto* tickAll = env.Find<TMenuItem>("mCheck");
    auto* untickAll = env.Find<TMenuItem>("mUnCheck");
    const size_t from = env.Data->Calls.size();
    for (auto _ : state) {
        tickAll->Click();
        state.PauseTiming();
        untickAll->Click();
        state.ResumeTiming();
    }
    if (env.Find<TEdit>("edtUpNum")->Text() != "0") state.SkipWithError("the ticks were not counted");
    // Ticking sends nothing to the database.
    state.counters["statements"] = static_cast<double>(env.Data->Calls.size() - from);
    state.counters["engine_ms"] = 0;
}
BENCHMARK(BM_TickAll100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
