// The submit tab with a bill of 10,000 stays, through the window against the embedded engine:
// focusing the bill (its list and totals), cancelling it as a whole, and adding 10,000 stays
// to a bill through the add dialog. Each beside the time the engine spent on the same
// statements (the rest is the window's: datasets, grid fill, totals, the refreshers' fills).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <type_traits>

#include "dialogs/uAddBill.h"
#include "engine/Database.h"
#include "support/ModuleTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both the number of stays seeded and the number the checks expect afterwards, so a changed value
// stays consistent, but the benchmarks' names still say 10,000.
constexpr int kStays = 10000;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The module's DataCtl, adding up the time spent inside the engine.
class TEngineClock : public IDataCtl {
public:
    explicit TEngineClock(std::shared_ptr<engine::Connection> db) : inner_(std::move(db)) {}
    // Grows with every call through this object, whoever makes it. A benchmark must set it to 0
    // right before the step it measures, or the statements of the set-up count as engine time.
    double Ms = 0;

    TDataPacket OpenSql(const std::string& sql) override
    {
        return Timed([&] { return inner_.OpenSql(sql); });
    }
    void CloseSql() override
    {
        Timed([&] { inner_.CloseSql(); });
    }
    void execSql(const std::string& sql) override
    {
        Timed([&] { inner_.execSql(sql); });
    }
    void BeginTran() override
    {
        Timed([&] { inner_.BeginTran(); });
    }
    void BeginTranFor(const std::vector<std::string>& scopes) override
    {
        Timed([&] { inner_.BeginTranFor(scopes); });
    }
    void CommitTran() override
    {
        Timed([&] { inner_.CommitTran(); });
    }
    void RollbackTran() override
    {
        Timed([&] { inner_.RollbackTran(); });
    }
    Variant ExecProc(const std::string& call) override
    {
        return Timed([&] { return inner_.ExecProc(call); });
    }

private:
    // Serves calls with and without a result alike: the return type is that of the lambda, and
    // returning a void expression is allowed when that type is void.
    template <class F> std::invoke_result_t<F> Timed(F run)
    {
        const auto start = Clock::now();
        // The destructor adds the time, so it runs after the result has been made and also when
        // the engine throws; a failed statement is counted too.
        struct Add {
            double& Total;
            Clock::time_point Start;
            ~Add() { Total += MsSince(Start); }
        } add{Ms, start};
        return run();
    }
    engine::TEngineDataCtl inner_;
};

// `count` discharged stays of 320101, numbered from `from`, on bill 320101/1 or on none.
void SeedStays(engine::Database& db, int from, int count, bool onTheBill)
{
    // The recursion yields its first row before it tests the limit, so a count of 0 would still
    // insert one stay.
    if (count == 0) return;
    // Both ends are inclusive: from 2 with a count of 10,000 gives stays 2 to 10,001.
    const Variant range[] = {Variant(from), Variant(from + count - 1)};
    // Stay 1234 becomes C001234, admitted 34 days after 2024-01-01 (2024-02-04), discharged 34
    // days after 2024-03-01 (2024-04-04), with fees 134 and 114. The latest admission is
    // 2024-02-19, so each stay begins before it ends. DayCount is a constant 7 and does not follow
    // the dates.
    db.ExecSqlite(
        "with recursive n(i) as (select ? union all select i+1 from n where i<?) "
        "insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,"
        "Sex,Age,AgeUnit,InDate,OutDate,DayCount,JsDate,PatientNo,IllCode,IllName,DoctorName,TotalFee,CanFreeFee,"
        "FreeFee,Ke,ExpenseKind,ExpressionsID,LimitDef,InputerCode,InputerName,InterfaceIn,AreaCode,BillCode,BillNo) "
        "select '320101',printf('C%06d',i),1,1,'320101','城关镇卫生院','病人'||i,'户主'||i,'男',40,'岁',"
        "date('2024-01-01','+'||(i%50)||' days'),date('2024-03-01','+'||(i%40)||' days'),7,"
        "date('2024-03-09','+'||(i%60)||' days'),'Z'||i,'I10','高血压','李医生',"
        "100+(i%50),80+(i%40),50,0,'21','GS01','0','u01','张三','2','3201'," +
            std::string(onTheBill ? "'320101',1" : "null,null") + " from n",
        range);
}

// A shown window over bill 320101/1 (status "1") holding `onBill` stays, `unbilled` more
// discharged and unbilled; the submit tab in front.
class TBenchWindow {
public:
    // The order matters: rows first, then the data control, then Show, so that the window starts
    // on the full data and its statements pass through the clock.
    TBenchWindow(int onBill, int unbilled)
    {
        auto& db = static_cast<engine::Database&>(env_.Db.Db());  // the bench runs on SQLite
        env_.Db.AddInstitution("320101", "城关镇卫生院");
        db.ExecSqlite("insert into o_CbZyZdb(BillCode,BillNo,BillName,WriteDate,Fee,CanFreeFee,CheckFee1,CheckFee,"
                      "CheckStatus,PrincipalName) values('320101',1,'城关镇卫生院','2024-04-01',0,0,0,0,'1','张三')");
        SeedStays(db, 1, onBill, true);
        // Numbering goes on after the bill's own stays, which keeps the codes of the two groups
        // apart.
        SeedStays(db, onBill + 1, unbilled, false);
        // Run after the inserts, so that SQLite's planner has statistics of the full tables.
        db.ExecSqlite("ANALYZE");
        Clock = std::make_shared<TEngineClock>(env_.Db.Shared());
        // The recorder is wrapped around the clock and not the reverse, so its own work counts as
        // window time and not as engine time.
        env_.Data = std::make_shared<mt::TRecordingDataCtl>(Clock);
        env_.Show();
        env_.Find<TPageControl>("PageControl1")->SelectPage(env_.Find<TTabSheet>("tbUp"));
        Tree = env_.Find<TdxTreeList>("dxTLUpOrgInfo");
        List = env_.Find<TdxTreeList>("dxTLUpBill");
    }

    // The first child of the top node; it is the seeded bill because the constructor inserts just
    // one.
    TdxTreeListNode* Bill() const { return Tree->TopNode()->Items(0); }
    // Moves the focus off the bill, so that the next FocusBill is a real change of node.
    void FocusSeries() { Tree->FocusNode(Tree->TopNode()); }
    void FocusBill() { Tree->FocusNode(Bill()); }
    // Replaces the whole list of prepared answers; call it before the click that asks.
    void Answer(int answer) { env_.Ui.Answers = {answer}; }
    mt::TModuleEnv& Env() { return env_; }
    std::string Count() { return env_.Find<TEdit>("edtUpBillNum")->Text(); }

    std::shared_ptr<TEngineClock> Clock;
    TdxTreeList* Tree = nullptr;
    TdxTreeList* List = nullptr;

private:
    // Tree and List point to controls found through this member and are valid only as long as it
    // lives.
    mt::TModuleEnv env_;
};

// Whole time and the engine's share, in ms per iteration.
struct TSplit {
    double Total = 0, Engine = 0;
    // Total contains Engine, so the window's share is the difference. With 300 and 240 ms over 3
    // iterations: click 100, engine 80, window 20, ratio 1.25. The ratio needs no division by n,
    // as it cancels out.
    void Report(benchmark::State& state) const
    {
        const double n = static_cast<double>(state.iterations());
        state.counters["click_ms"] = Total / n;
        state.counters["engine_ms"] = Engine / n;
        state.counters["window_ms"] = (Total - Engine) / n;
        state.counters["click/engine"] = Total / Engine;
    }
};

void BM_FocusBillOf10000(benchmark::State& state)
{
    // One window serves all iterations, since focusing leaves the stays on the bill.
    TBenchWindow window(kStays, 0);
    TSplit split;
    for (auto _ : state) {
        state.PauseTiming();
        window.FocusSeries();
        window.Clock->Ms = 0;
        state.ResumeTiming();
        const auto start = Clock::now();
        window.FocusBill();
        split.Total += MsSince(start);
        split.Engine += window.Clock->Ms;
    }
    // Looks at the state after the last iteration only.
    if (window.Count() != std::to_string(kStays)) state.SkipWithError("the bill's stays were not listed");
    split.Report(state);
}
BENCHMARK(BM_FocusBillOf10000)->Unit(benchmark::kMillisecond);

// The click with its refreshers: tabs 1 and 2 then list the 10,000 stays again.
void BM_BatchCancelOf10000(benchmark::State& state)
{
    TSplit split;
    for (auto _ : state) {
        state.PauseTiming();
        // Built anew in each iteration, because a cancelled bill has no stays left to cancel.
        TBenchWindow window(kStays, 0);
        window.FocusBill();
        // The answer must be ready before the click, which asks while it is still running.
        window.Answer(IDYES);
        window.Clock->Ms = 0;
        state.ResumeTiming();
        const auto start = Clock::now();
        window.Env().Find<TMenuItem>("mUpCancel")->Click();
        split.Total += MsSince(start);
        split.Engine += window.Clock->Ms;
        state.PauseTiming();
        // All stays start with a bill number, so this count goes from 0 to 10,000 when the
        // cancelling worked. The first alert, if there is one, goes into the error text to tell
        // why it did not.
        const std::string unbilled = window.Env().Db.Scalar(" select count(*) from o_CbZyBxDj where BillNo is null ");
        if (unbilled != std::to_string(kStays)) {
            state.SkipWithError(("the bill was not cancelled: " + unbilled + " unbilled; " +
                                 (window.Env().Func->Alerts.empty() ? "" : window.Env().Func->Alerts[0]))
                                    .c_str());
            break;
        }
        state.ResumeTiming();
    }
    split.Report(state);
}
BENCHMARK(BM_BatchCancelOf10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening the dialog (its list of 10,000), saving all of them ticked, and the opener's reloads.
void BM_AddTenThousandThroughTheDialog(benchmark::State& state)
{
    TSplit open, save, reload;
    for (auto _ : state) {
        state.PauseTiming();
        // The one stay already on the bill gives the list a node to focus below and is the extra 1
        // in the final count.
        TBenchWindow window(1, kStays);
        window.FocusBill();
        window.List->FocusNode(window.List->TopNode());
        window.Clock->Ms = 0;
        state.ResumeTiming();
        auto start = Clock::now();
        // Runs inside the Click on btnUpAdd and cuts it into three parts: up to here is open, the
        // save click is save, and what follows until Click returns is reload. It shares start and
        // the splits by reference, so it must be set before that click.
        window.Env().Ui.OnModal = [&](TCustomForm& form) {
            auto& dialog = dynamic_cast<TfrmAddBill&>(form);
            open.Total += MsSince(start);
            open.Engine += window.Clock->Ms;
            state.PauseTiming();  // the user ticks every row; the last tick recounts
            TdxTreeList* list = dialog.dxTLUp;
            const int tick = dialog.dxTLUpCheck->Index();
            // Writes the ticks straight into the cells of all rows but the last (0 to 9,998 of
            // 10,000); the last goes through ToggleCheck, so the recount happens once and not per
            // row.
            for (int i = 0; i + 1 < list->Count(); ++i) list->Items(i)->SetValues(tick, "1");
            list->ToggleCheck(list->Items(list->Count() - 1), tick);
            window.Clock->Ms = 0;
            state.ResumeTiming();
            start = Clock::now();
            dialog.btnSave->Click();
            save.Total += MsSince(start);
            save.Engine += window.Clock->Ms;
            window.Clock->Ms = 0;
            // Restarted here for the reload, whose end is taken only after the outer Click has
            // returned.
            start = Clock::now();
        };
        window.Env().Find<TButton>("btnUpAdd")->Click();
        reload.Total += MsSince(start);
        reload.Engine += window.Clock->Ms;
        state.PauseTiming();
        if (window.Count() != std::to_string(kStays + 1)) {
            state.SkipWithError("the stays were not added");
            break;
        }
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    // The first element spells out the pair type, which the braced ones after it take over.
    for (const auto& [name, split] : {std::pair{"open", &open}, {"save", &save}, {"reload", &reload}}) {
        state.counters[std::string(name) + "_ms"] = split->Total / n;
        state.counters[std::string(name) + "_engine_ms"] = split->Engine / n;
    }
}
BENCHMARK(BM_AddTenThousandThroughTheDialog)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
