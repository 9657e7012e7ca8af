// The clerk's save click through the window against the embedded engine: a bill of a tenth of
// the listed stays (10,000 of 100,000 first), the refreshers included, and ticking all 100,000.
//
// Beside the click, in the same run:
//   - its phases: the save's statements, then each reload's statement (engine) and what the
//     window did with its rows until the next statement (module: dataset, grid fill);
//   - the floor: the same statements (as the engine runs them, the set-based writes too) stepped
//     through SQLite's C API into plain C++ values, every cell read once and kept;
//   - the "from memory" floor: the rows the click read, taken from memory into the same typed
//     columns (the floor less this is the database's own reading);
//   - the click on the server engine through the window, in the same run as the SQLite click,
//     and its statements through raw libpq (BM_SaveClickOnEachEngine; the server as in
//     support/BenchServer.h, its database seeded once when MHOSP_BENCH_PG names it);
//   - resident memory per listed stay with both tabs loaded;
//   - the click at 10,000 to 300,000 stays with its cost per stay.
//
// Each database is seeded once (for each form of the schema) into a file under the build folder
// and copied for each run.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "engine/Accounts.h"
#include "engine/Database.h"
#include "engine/PgDatabase.h"
#include "engine/Schema.h"
#include "support/BenchServer.h"
#include "support/ModuleTestSupport.h"
#include "support/ReadEveryColumn.h"
#include "support/ReadEveryColumnPg.h"
#include "support/SeedTag.h"
#include "support/UnbilledStays.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::MsSince;
using bench::TTimedCall;
using bench::TTimingDataCtl;

constexpr int kListRows = 100000;
constexpr int kClicks = 3;  // medians of 3 clicks (5 below 100,000 stays)

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Resident memory of the process in bytes: all of it ("VmRSS:"), or its own data without the
// pages of mapped files such as SQLite's memory map of the database ("RssAnon:").
double ResidentBytes(const std::string& kind = "VmRSS:")
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(kind, 0) == 0) return std::stod(line.substr(kind.size())) * 1024.0;
    return 0;
}

// Bytes of the heap in use: unlike resident memory, not flattered by memory an earlier run freed.
double HeapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

constexpr const char* kInstitution =
    "insert into p_Ylfwdw(OrgCode,OrgName,AreaCode) values('320101','城关镇卫生院','3201')";

void SeedDischargedStays(engine::Database& db, int rows)
{
    db.ExecSqlite(kInstitution);
    bench::AddUnbilledStays(db, rows, "C");
}

// The stays of SeedDischargedStays in the server's SQL (printf and date() are SQLite's).
constexpr const char* kServerStays =
    "insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,"
    "Sex,Age,AgeUnit,InDate,OutDate,DayCount,JsDate,PatientNo,IllCode,IllName,DoctorName,TotalFee,CanFreeFee,"
    "FreeFee,Ke,ExpenseKind,ExpressionsID,LimitDef,InputerCode,InputerName,InterfaceIn,AreaCode) "
    "select '320101','C'||lpad(i::text,6,'0'),1+i%3,1,'320101','城关镇卫生院','病人'||i,'户主'||i,'男',40,'岁',"
    "date '2024-01-01'+i%50,date '2024-03-01'+i%40,7,date '2024-03-09'+i%60,'Z'||i,'I10','高血压','李医生',"
    "100+(i%50),80+(i%40),50,0,'21','GS01','0','u01','张三','2','3201' from generate_series(1,?) i";

// The server's database of `stays` (mhosp_bench_click_N), seeded once.
std::shared_ptr<engine::PgDatabase> ServerDatabase(int stays)
{
    static bench::TBenchServer server("module-bench");
    auto db = engine::OpenPgDatabase(server.Url("mhosp_bench_click_" + std::to_string(stays)));
    if (db->Query(" select count(*) from o_CbZyBxDj ").Cell(0, 0).AsInteger() == 0) {
        db->ExecNative(kInstitution);
        const Variant rows[] = {Variant(stays)};
        db->ExecNative(kServerStays, rows);
        db->ExecNative("ANALYZE");
    }
    return db;
}

// A desk's connection to the server's database of `stays`, logged in through the desks' role as
// the clerk the window logs in as (rights 1 to 8, every institution): the server checks each of
// its statements against that session.
std::shared_ptr<engine::Connection> DeskSession(int stays)
{
    const std::shared_ptr<engine::PgDatabase> owner = ServerDatabase(stays);
    const std::string password = "bench-desk-secret";
    const std::string role = engine::SetUpDeskRole(*owner, [&] { return password; });
    engine::Accounts accounts(*owner);
    const auto users = accounts.Users();
    if (std::none_of(users.begin(), users.end(), [](const engine::UserInfo& u) { return u.Code == "u01"; })) {
        accounts.AddRole({"BENCH", "收费员", "1,2,3,4,5,6,7,8", "1", {}});
        accounts.AddUser({"u01", "张三", "320101", {"BENCH"}}, password);
    }
    std::string url = owner->Url();
    const size_t start = url.find("://") + 3;
    url.replace(start, url.find('@') - start, role);
    setenv("PGPASSWORD", password.c_str(), 1);  // the role's, for this one connection
    auto desk = engine::OpenConnection(url, engine::CreateSchema::No);
    unsetenv("PGPASSWORD");
    const engine::LoginResult login = engine::Accounts(*desk).LogIn("u01", password, "bench");
    if (login.Outcome != engine::LoginOutcome::Accepted) throw std::runtime_error("the bench's clerk cannot log in");
    desk->SetSessionUser("u01");
    desk->SetSessionToken(login.User.SessionToken);
    return desk;
}

// The seeded database of `stays`, made once under the build folder.
fs::path SeededFile(int stays)
{
    const fs::path dir = MHOSP_BENCH_CACHE_DIR;
    fs::create_directories(dir);
    const fs::path file =
        dir / ("stays-" + std::to_string(stays) + "-" +
               bench::SeedTag(std::string(kInstitution) + bench::kUnbilledStaysStatement + " C") + ".db");
    if (!fs::exists(file)) {
        const fs::path part = file.string() + ".part";
        fs::remove(part);
        {
            auto db = engine::OpenDatabase(part.string(), engine::CreateSchema::IfNew);
            SeedDischargedStays(*db, stays);
        }
        fs::rename(part, file);
    }
    return file;
}

struct TClick {
    double Ms = 0;
    std::vector<TTimedCall> Calls;
};

// On the server: through its owner's connection (nothing checked), or a desk's session.
enum class TEngine { Sqlite, Server, Desk };

// The window over a copy of the seeded database of `stays` (on the server: its seeded database),
// shown (both tabs loaded).
class TBenchWindow {
public:
    explicit TBenchWindow(int stays, TEngine on = TEngine::Sqlite) : stays_(stays)
    {
        if (on == TEngine::Sqlite) fs::copy_file(SeededFile(stays), env_.Dir.File("bench.db"));
        const double resident = ResidentBytes(), anonymous = ResidentBytes("RssAnon:"), heap = HeapBytes();
        if (on == TEngine::Sqlite)
            db_ = sqlite_ = engine::OpenDatabase(env_.Dir.File("bench.db"), engine::CreateSchema::No);
        else
            db_ = server_ = ServerDatabase(stays);
        if (on == TEngine::Desk) db_ = DeskSession(stays);
        if (server_) {  // the server's database is kept between runs: no bill, no dead rows, as a fresh copy
            ForgetBills();
            server_->ExecNative("VACUUM ANALYZE o_CbZyBxDj");
        }
        timing_ = std::make_shared<TTimingDataCtl>(db_);
        env_.Data = std::make_shared<mt::TRecordingDataCtl>(timing_);
        env_.Show();
        BytesPerStay = (ResidentBytes() - resident) / stays;
        AnonymousBytesPerStay = (ResidentBytes("RssAnon:") - anonymous) / stays;
        HeapBytesPerStay = (HeapBytes() - heap) / stays;
        list_ = env_.Find<TdxTreeList>("dxTLUp");
    }

    double BytesPerStay = 0;           // resident: the lists, their packets and SQLite's pages
    double AnonymousBytesPerStay = 0;  // resident without the mapped pages of the database file
    double HeapBytesPerStay = 0;       // the heap alone (SQLite's memory-mapped file pages not counted)

    // One save click of the first `ticked` rows, from a list of every stay unbilled; with
    // `keepRows` the rows it read stay in memory (not for a timed click: their copies cost).
    TClick Click(int ticked, bool keepRows = false)
    {
        ForgetBills();
        timing_->KeepPackets = keepRows;
        env_.Window().Hide();
        env_.Show();
        const int tick = mt::ColumnOf(list_, "dxTLUpCheck");
        for (int i = 0; i < ticked; ++i) list_->Items(i)->SetValues(tick, "1");
        env_.Func->Hints.clear();
        timing_->Restart();
        const auto start = Clock::now();
        env_.Find<TButton>("btnSave")->Click();
        TClick click{MsSince(start), timing_->Calls};
        const auto& hints = env_.Func->Hints;
        if (hints.size() != 1 || !hints[0].starts_with("制单成功！") || list_->Count() != stays_ - ticked)
            throw std::runtime_error(
                "the bill was not saved: " + (env_.Func->Alerts.empty() ? std::string() : env_.Func->Alerts.back()) +
                " " + (hints.empty() ? std::string() : hints.back()) + " " + std::to_string(list_->Count()));
        return click;
    }

    // What the last click with `keepRows` read.
    const std::vector<TDataPacket>& Rows() const { return timing_->Packets; }

    // The click's statements through raw libpq, as the server engine sent them (key arrays
    // bound, the writers' locks taken alike: a scope's lock and the database's shared one before
    // a repeatable-read transaction, or the database's lock alone), each cell read once into
    // typed columns.
    double RawLibpqMs(const TClick& click)
    {
        ForgetBills();
        std::vector<engine::PgStatement> statements;
        for (const TTimedCall& call : click.Calls)
            statements.push_back(call.What == "BeginTranFor" ? ScopeLocks(call.Sql)
                                                             : server_->TranslateBound(call.Sql));
        static PGconn* raw = bench::RawConnection(server_->Url());
        bench::TFloorCells cells;
        bool scoped = false;
        const auto start = Clock::now();
        for (size_t i = 0; i < click.Calls.size(); ++i) {
            const std::string& what = click.Calls[i].What;
            if (what == "OpenSql" || what == "execSql")
                bench::RawRun(raw, statements[i].Text, cells, statements[i].Arrays);
            else if (what == "BeginTran")
                bench::RawRun(raw, "BEGIN; SELECT public.mhosp_lock_database(false)", cells);
            else if (what == "BeginTranFor") {
                bench::RawRun(raw, bench::kBeginScoped, cells);
                bench::RawRun(raw, statements[i].Text, cells);
                scoped = true;
            } else if (what == "CommitTran") {
                bench::RawRun(raw, scoped ? bench::kCommitScoped : "COMMIT", cells);
            }
        }
        return MsSince(start);
    }

    // The click's own statements (its set-based writes too), translated once, stepped through
    // SQLite's C API, every cell read once and kept.
    double FloorMs(const TClick& click)
    {
        ForgetBills();
        std::vector<engine::Translation> statements;
        for (const TTimedCall& call : click.Calls)
            statements.push_back(call.What == "OpenSql" || call.What == "execSql" ? sqlite_->TranslateWithRows(call.Sql)
                                                                                  : engine::Translation());
        sqlite3* raw = sqlite_->Handle();
        bench::TFloorCells cells;
        const auto start = Clock::now();
        for (size_t i = 0; i < click.Calls.size(); ++i) {
            const std::string& what = click.Calls[i].What;
            if (what == "OpenSql" || what == "execSql")
                bench::ReadEveryColumn(raw, statements[i], cells);
            else if (what == "BeginTran" || what == "BeginTranFor")
                Exec(raw, "BEGIN IMMEDIATE");
            else if (what == "CommitTran")
                Exec(raw, "COMMIT");
        }
        return MsSince(start);
    }

private:
    // The locks of the scopes (one a line) as a statement.
    static engine::PgStatement ScopeLocks(const std::string& scopes)
    {
        std::vector<std::string> each;
        for (size_t line = 0, end; (end = scopes.find('\n', line)) != std::string::npos; line = end + 1)
            each.push_back(scopes.substr(line, end - line));
        return {bench::ScopeLocks(each), {}};
    }

    void ForgetBills()
    {
        engine::Connection& owner = server_ ? static_cast<engine::Connection&>(*server_) : *db_;
        owner.Exec(" update o_CbZyBxDj set BillCode=null,BillNo=null where BillNo is not null ");
        owner.Exec(" delete from o_CbZyZdb ");
    }

    static void Exec(sqlite3* db, const char* sql)
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    }

    int stays_;
    mt::TModuleEnv env_;
    std::shared_ptr<engine::Connection> db_;
    std::shared_ptr<engine::Database> sqlite_;  // one of the two
    std::shared_ptr<engine::PgDatabase> server_;
    std::shared_ptr<TTimingDataCtl> timing_;
    TdxTreeList* list_ = nullptr;
};

// What a statement of the click is for.
std::string PhaseOf(const TTimedCall& call)
{
    const std::string& sql = call.Sql;
    if (call.What != "OpenSql")
        return call.What == "execSql" ? "save: " + sql.substr(1, sql.find(' ', 1) - 1) : "save: " + call.What;
    if (sql.find("order by OutDate desc") != std::string::npos) return "tab 1 list";
    if (sql.find("from p_Ylfwdw") != std::string::npos) return "tab 1 tree";
    if (sql.find("order by JsDate") != std::string::npos) return "tab 2 list";
    if (sql.find("count(*)") != std::string::npos) return "save: count";
    if (sql.find("max(BillNo)") != std::string::npos && sql.find("BillCode=") != std::string::npos &&
        sql.find("group by") == std::string::npos)
        return "save: next bill number";
    if (sql.find("OutDate,126) >") != std::string::npos) return "save: discharge dates";
    return "tabs 3 and 5";
}

// Engine time of each statement, and the window's own time until the next statement.
void PrintPhases(const TClick& click)
{
    std::printf("\nphases of the median click (10,000 of 100,000), ms\n%-26s %9s %9s\n", "statement", "engine",
                "module");
    double before = 0;
    for (size_t i = 0; i < click.Calls.size(); ++i) {
        const TTimedCall& c = click.Calls[i];
        const double next = i + 1 < click.Calls.size() ? click.Calls[i + 1].Start : click.Ms;
        if (i == 0) before = c.Start;
        std::printf("%-26s %9.1f %9.1f\n", PhaseOf(c).c_str(), c.End - c.Start, next - c.End);
    }
    std::printf("%-26s %9s %9.1f\n%-26s %9.1f\n\n", "(before the first)", "", before, "click", click.Ms);
}

void BM_SaveClick10000Of100000(benchmark::State& state)
{
    std::vector<TClick> clicks;
    std::vector<double> floors;
    double first = 0, bytesPerStay = 0, anonymousPerStay = 0, heapPerStay = 0;
    for (auto _ : state) {
        TBenchWindow window(kListRows);
        bytesPerStay = window.BytesPerStay;
        anonymousPerStay = window.AnonymousBytesPerStay;
        heapPerStay = window.HeapBytesPerStay;
        first = window.Click(kListRows / 10).Ms;
        for (int i = 0; i < kClicks; ++i) {
            clicks.push_back(window.Click(kListRows / 10));
            floors.push_back(window.FloorMs(clicks.back()));
        }
    }
    std::sort(clicks.begin(), clicks.end(), [](const TClick& a, const TClick& b) { return a.Ms < b.Ms; });
    const TClick& median = clicks[clicks.size() / 2];
    PrintPhases(median);
    state.SetIterationTime(median.Ms / 1000);
    state.counters["first_click_ms"] = first;
    state.counters["click_ms"] = median.Ms;
    state.counters["floor_ms"] = Median(floors);
    state.counters["click/floor"] = median.Ms / Median(floors);
    state.counters["first/click"] = first / median.Ms;
    state.counters["B_per_stay"] = bytesPerStay;
    state.counters["anon_B_per_stay"] = anonymousPerStay;
    state.counters["heap_B_per_stay"] = heapPerStay;
}
BENCHMARK(BM_SaveClick10000Of100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

struct TSeries {
    const char* Name;
    std::vector<double> Ms;
};

void PrintSeries(const std::vector<TSeries>& all)
{
    std::printf("\nthe click of 10,000 of 100,000 on each engine, ms (one run)\n%-44s %9s %9s %9s\n", "", "min",
                "median", "max");
    for (const TSeries& s : all) {
        const auto [low, high] = std::minmax_element(s.Ms.begin(), s.Ms.end());
        std::printf("%-44s %9.1f %9.1f %9.1f\n", s.Name, *low, Median(s.Ms), *high);
    }
}

// The click on the server through a desk's session, every statement checked by the server
// against its rights, beside the same click through the owner's connection, which the server
// does not check; the two windows in turns (one at a time: the module's services are the
// process's).
void BM_SaveClickOnTheServerWithItsChecks(benchmark::State& state)
{
    constexpr int ticked = kListRows / 10;
    TSeries checked{"desk's session (checked)", {}}, unchecked{"owner's connection (not checked)", {}};
    for (auto _ : state)
        for (int round = 0; round < 2; ++round)
            for (TEngine on : {TEngine::Server, TEngine::Desk}) {
                TBenchWindow window(kListRows, on);
                window.Click(ticked);
                for (int i = 0; i < kClicks; ++i)
                    (on == TEngine::Desk ? checked : unchecked).Ms.push_back(window.Click(ticked).Ms);
            }
    PrintSeries({checked, unchecked});
    const double c = Median(checked.Ms), u = Median(unchecked.Ms);
    state.SetIterationTime(c / 1000);
    state.counters["checked_ms"] = c;
    state.counters["unchecked_ms"] = u;
    state.counters["checked/unchecked"] = c / u;
}
BENCHMARK(BM_SaveClickOnTheServerWithItsChecks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// In one run: the click on SQLite and on the server engine through the window, the server
// click's statements through raw libpq, SQLite's floor, and the rows from memory.
void BM_SaveClickOnEachEngine(benchmark::State& state)
{
    constexpr int ticked = kListRows / 10;
    TSeries sqlite{"SQLite click", {}}, server{"server engine click", {}},
        raw{"raw libpq, the server click's statements", {}}, floor{"SQLite floor (C API, typed columns)", {}},
        memory{"from memory (the same rows, no database)", {}};
    TClick serverMedian;
    for (auto _ : state) {
        {
            TBenchWindow window(kListRows, TEngine::Sqlite);
            window.Click(ticked, true);
            memory.Ms.push_back(bench::FromMemoryMs(window.Rows()));
            for (int i = 0; i < kClicks; ++i) {
                const TClick click = window.Click(ticked);
                sqlite.Ms.push_back(click.Ms);
                floor.Ms.push_back(window.FloorMs(click));
            }
        }
        TBenchWindow window(kListRows, TEngine::Server);
        window.Click(ticked);
        std::vector<TClick> clicks;
        for (int i = 0; i < kClicks; ++i) {
            clicks.push_back(window.Click(ticked));
            raw.Ms.push_back(window.RawLibpqMs(clicks.back()));
        }
        std::sort(clicks.begin(), clicks.end(), [](const TClick& a, const TClick& b) { return a.Ms < b.Ms; });
        serverMedian = clicks[clicks.size() / 2];
        for (const TClick& c : clicks) server.Ms.push_back(c.Ms);
    }
    std::printf("\nthe server engine's click:");
    PrintPhases(serverMedian);
    PrintSeries({sqlite, server, raw, floor, memory});
    const double s = Median(sqlite.Ms), e = Median(server.Ms), r = Median(raw.Ms), f = Median(floor.Ms);
    state.SetIterationTime(e / 1000);
    state.counters["sqlite_ms"] = s;
    state.counters["server_ms"] = e;
    state.counters["libpq_ms"] = r;
    state.counters["floor_ms"] = f;
    state.counters["memory_ms"] = Median(memory.Ms);
    state.counters["server/sqlite"] = e / s;
    state.counters["server/libpq"] = e / r;
    state.counters["sqlite/floor"] = s / f;
}
BENCHMARK(BM_SaveClickOnEachEngine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The click at a scale: a tenth of the stays ticked.
void BM_SaveClickAtScale(benchmark::State& state)
{
    const int stays = static_cast<int>(state.range(0));
    std::vector<double> clicks, floors;
    for (auto _ : state) {
        TBenchWindow window(stays);
        for (int i = 0; i < (stays > kListRows ? kClicks : 5); ++i) {
            TClick click = window.Click(stays / 10);
            clicks.push_back(click.Ms);
            floors.push_back(window.FloorMs(click));
        }
        state.counters["heap_B_per_stay"] = window.HeapBytesPerStay;
        state.SetIterationTime(Median(clicks) / 1000);
    }
    state.counters["stays"] = stays;
    state.counters["click_ms"] = Median(clicks);
    state.counters["us_per_stay"] = Median(clicks) * 1000 / stays;
    state.counters["floor_ms"] = Median(floors);
    state.counters["click/floor"] = Median(clicks) / Median(floors);
}
BENCHMARK(BM_SaveClickAtScale)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Arg(300000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_TickAll100000(benchmark::State& state)
{
    mt::TModuleEnv env;
    SeedDischargedStays(static_cast<engine::Database&>(env.Db.Db()), kListRows);  // the bench runs on SQLite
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
}
BENCHMARK(BM_TickAll100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
