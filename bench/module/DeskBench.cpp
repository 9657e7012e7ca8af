// The inpatient desk's functions at scale, on the embedded engine and on the server, as the
// window calls them: an admission; the settlement of a stay of 2,000 fee lines (the lines written
// before the clock runs); the catalogue search of one keystroke over 20,000 items, for a typed
// text with many hits and with few.
//
// The server as in support/BenchServer.h (MHOSP_BENCH_PG, else a throw-away cluster); each run
// starts from a fresh database on both engines.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "DeskTestSupport.h"
#include "engine/Connection.h"
#include "engine/OpenConnection.h"
#include "pinyin/Pinyin.h"
#include "support/BenchServer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMembers = 5000;
constexpr int kCatalogueItems = 20000;
constexpr int kStayLines = 2000;

const char* const kWords[] = {"注射用",     "头孢",   "阿莫西林", "氯化钠", "葡萄糖", "维生素", "复方",
                              "硝苯地平",   "胰岛素", "丹参",     "板蓝根", "甘草",   "布洛芬", "奥美拉唑",
                              "左氧氟沙星", "氨溴索", "阿司匹林", "血常规", "彩超",   "护理",   "输液",
                              "换药",       "床位",   "敷料",     "导管"};
const char* const kForms[] = {"注射液", "胶囊", "片", "颗粒", "口服液", "检查", "治疗", "耗材"};

// The scheme of the desk's tests, 5,000 members enrolled this year and a catalogue of 20,000.
void Seed(engine::Connection& db)
{
    const std::string year = std::to_string([] {
        int y, m, d;
        DecodeDate(Date(), y, m, d);
        return y;
    }());
    engine::InOneTransaction(db, [&] {
        for (int i = 1; i <= kMembers; ++i) {
            const Variant member[] = {"B" + std::to_string(i), 1, "病人" + std::to_string(i)};
            db.ExecNative("insert into p_CbNhGrXx(CoopMedCode,IDNo,Name,Sex,BirthDay,isHouseHolder) values(?,?,?,'男',"
                          "'1970-01-01','1')",
                          member);
            db.ExecNative("insert into p_CbNhCbNd(CoopMedCode,IDNo,CbYear) values(?,?," + year + ")",
                          std::span<const Variant>(member, 2));
        }
        for (int i = 0; i < kCatalogueItems; ++i) {
            const std::string name =
                std::string(kWords[i % std::size(kWords)]) + kForms[(i / 25) % std::size(kForms)] + std::to_string(i);
            char code[16];
            std::snprintf(code, sizeof code, "B%05d", i);
            const Variant item[] = {code, name, 1.0 + i % 300, i % 3 ? "01" : "04", pinyin::Initials(name)};
            db.ExecNative(
                "insert into p_BxXm(ItemCode,ItemName,Gg,Unit,Price,FeeTypeCode,PyCode) values(?,?,'','支',?,?,?)",
                item);
        }
    });
}

// A fresh database of the engine with the desk's fixture.
struct TDeskBench {
    std::shared_ptr<engine::Connection> Db;
    std::shared_ptr<IDataCtl> Data;
    desk::TClerk Clerk{"3001", "刘春梅", "320101", "城关镇卫生院", "3201"};
    int NextMember = 1;
};

TDeskBench& OnEngine(bool server)
{
    static std::unique_ptr<TDeskBench> fixtures[2];
    auto& fixture = fixtures[server];
    if (fixture) return *fixture;
    fixture = std::make_unique<TDeskBench>();
    static mt::TTempDir dir;
    if (server) {
        static bench::TBenchServer cluster("desk-bench");
        const std::string name = "mhosp_bench_desk_" + std::to_string(::getpid());
        fixture->Db = engine::OpenConnection(cluster.Url(name), engine::CreateSchema::IfNew);
    } else {
        fixture->Db = engine::OpenConnection(dir.File("desk.db"), engine::CreateSchema::IfNew);
    }
    fixture->Db->SetSessionUser("3001");
    fixture->Data = std::make_shared<engine::TEngineDataCtl>(fixture->Db);
    // The desk tests' reference rows (institutions, rules, categories, diseases), then the scale.
    dt::InsertDeskFixture(*fixture->Db);
    Seed(*fixture->Db);
    return *fixture;
}

TRegistrationKey AdmitNext(TDeskBench& f)
{
    const std::string card = "B" + std::to_string(f.NextMember++);
    return desk::Admit(*f.Data, f.Clerk, {card, "1", Date(), "Z" + card, "", "", "I10", "", "21", ""}, Date());
}

void BM_Admission(benchmark::State& state)
{
    TDeskBench& f = OnEngine(state.range(0) == 1);
    for (auto _ : state) benchmark::DoNotOptimize(AdmitNext(f));
    state.SetLabel(state.range(0) == 1 ? "server" : "SQLite");
}
BENCHMARK(BM_Admission)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

// 2,000 lines written in one statement before the clock runs, then the settlement alone.
void BM_SettleStayOf2000Lines(benchmark::State& state)
{
    TDeskBench& f = OnEngine(state.range(0) == 1);
    for (auto _ : state) {
        state.PauseTiming();
        const TRegistrationKey stay = AdmitNext(f);
        f.Db->ExecNative(
            "with recursive n(i) as (select 1 union all select i+1 from n where i<" + std::to_string(kStayLines) +
            ") insert into o_CbZyBxDjZb(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,"
            "ItemCode,ItemName,IfPass,Unit,Price,Num,Fee,CanFreeFee,FeeTypeCode,FeeTypeName,YyDate,InputDate,"
            "KnockOffFee1,KnockOffFee) select '320101','" +
            stay.CoopMedCode + "',1," + stay.DiagNo +
            ",i,'B00001','项目','1','支',1.5,2,3,3,case when i%3=0 then '04' else '01' end,'西药费','" +
            DateToStr(Date()) + "','" + DateToStr(Date()) + "',0,0 from n");
        const desk::TStaySums shown = desk::ReadStaySums(*f.Data, stay);
        state.ResumeTiming();
        benchmark::DoNotOptimize(desk::Settle(*f.Data, f.Clerk, stay, Date(), shown, Date()));
    }
    state.SetLabel(state.range(0) == 1 ? "server" : "SQLite");
}
BENCHMARK(BM_SettleStayOf2000Lines)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

// One keystroke's search: "Z" has thousands of hits (their first 50 shown), "ZSYTB" few, "头孢"
// a name, "B1999" a code.
const char* const kTyped[] = {"Z", "ZSYTB", "头孢", "B1999"};

void BM_CatalogueSearchPerKeystroke(benchmark::State& state)
{
    TDeskBench& f = OnEngine(state.range(0) == 1);
    const char* typed = kTyped[state.range(1)];
    size_t hits = 0;
    for (auto _ : state) hits = desk::SearchCatalogue(*f.Data, typed).size();
    state.SetLabel(std::string(state.range(0) == 1 ? "server" : "SQLite") + " \"" + typed + "\" " +
                   std::to_string(hits) + " shown of 20,000");
}
BENCHMARK(BM_CatalogueSearchPerKeystroke)->ArgsProduct({{0, 1}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
