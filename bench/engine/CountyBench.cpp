// A county on one server: 50 institutions with 200-2,000 unbilled stays each, 4 clerk processes
// each (200), every clerk clicking as a person does (one command every 5-20 s at random: a small
// save of 5-50 stays or a submit of one of its bills), and one process saving 10,000 stays of the
// first institution a minute. Prints operation | count | p50 | p99 | max | refused | busy |
// errors, the lock waits, and the invariants (every billed stay on a bill of its own series, each
// bill's sums its stays', numbers unique per series, statuses only 1 or 2).
//
// Not part of the suite. Loopback only: a throw-away cluster of scripts/pg-test-cluster.sh for
// the run. Bounded: MHOSP_COUNTY_SECONDS (default 60, at most 600) of clicking.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "StatementForms.h"
#include "engine/Connection.h"
#include "engine/PgDatabase.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

constexpr int kInstitutions = 50, kClerksEach = 4, kBigSave = 10000;

std::string Org(int i)
{
    char code[16];
    std::snprintf(code, sizeof code, "39%04d", i);
    return code;
}

// Stays of institution i: 200-2,000, the first one enough for a big save a minute.
int StaysOf(int i, int seconds) { return i == 1 ? kBigSave * (seconds / 60 + 2) : 200 + (i * 397) % 1801; }

void Seed(engine::PgDatabase& db, int seconds)
{
    for (int i = 1; i <= kInstitutions; ++i) {
        Variant args[] = {Org(i), StaysOf(i, seconds)};
        db.ExecNative("insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,PatientName,InDate,OutDate,JsDate,"
                      "TotalFee,CanFreeFee) select ?, 'K' || lpad(n::text, 6, '0'), 1, 1, '患者' || n, '2024-03-01', "
                      "'2024-03-05', '2024-03-05', 100 + n % 50, 90 from generate_series(1, ?::int) n",
                      args);
    }
    db.ExecNative("ANALYZE");
}

double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// One clerk (or the big saver) until `end`: a line per command, "operation ms outcome wait_ms".
void Clerk(const std::string& url, const std::string& org, bool big, std::chrono::steady_clock::time_point end,
           const std::string& out, unsigned seed)
{
    std::ofstream log(out);
    auto db = engine::OpenPgDatabase(url, engine::CreateSchema::No);
    double waited = 0;
    std::chrono::steady_clock::time_point waitStart;
    db->SetBusyNotifier([&](bool waiting) {
        if (waiting) waitStart = std::chrono::steady_clock::now();
        else waited += Ms(waitStart);
    });
    engine::TEngineDataCtl ctl(db);
    std::mt19937 random(seed);
    for (bool first = true; std::chrono::steady_clock::now() < end; first = false) {
        const int pause = big ? (first ? 5000 : 60000) : std::uniform_int_distribution<int>(5000, 20000)(random);
        usleep(static_cast<useconds_t>(std::min<double>(pause, std::max(0.0, -Ms(end))) * 1000));
        if (std::chrono::steady_clock::now() >= end) break;
        const bool submit = !big && random() % 4 == 0;
        const int count = big ? kBigSave : std::uniform_int_distribution<int>(5, 50)(random);
        std::vector<RegKey> keys;
        if (!submit) {
            Variant args[] = {org, count};
            const TDataPacket p = db->QueryNative("select CoopMedCode from o_CbZyBxDj where OrgCode = ? and BillNo is null "
                                                  "order by random() limit ?::int", args);
            for (size_t r = 0; r < p.RowCount(); ++r) keys.push_back({org, p.Cell(r, 0).AsString(), "1", "1"});
            if (keys.empty()) continue;
        }
        const std::string op = big ? "big save" : submit ? "submit" : "small save";
        std::string outcome = "ok";
        waited = 0;
        const auto start = std::chrono::steady_clock::now();
        try {
            ctl.BeginTran();
            if (submit) {
                ctl.execSql(" update o_CbZyZdb set CheckStatus=2 where BillCode='" + org +
                            "' and CheckStatus=1 and BillNo=(select min(BillNo) from o_CbZyZdb where BillCode='" + org +
                            "' and CheckStatus=1) ");
            } else {
                const std::string condition = "(" + Condition(keys) + ") and BillNo is null";
                const int64_t n = ctl.OpenSql(NextBillNo(org)).Cell(0, 0).AsInteger() + 1;
                ctl.CloseSql();
                if (ctl.OpenSql(" select count(*) from o_CbZyBxDj where " + condition).Cell(0, 0).AsInteger() > 0) {
                    ctl.execSql(InsertBill(org, std::to_string(n), org, "2024-03-06", "王建国", condition));
                    ctl.execSql(UpdateBilledRegistrations(org, std::to_string(n), condition));
                } else {
                    outcome = "refused";
                }
            }
            ctl.CommitTran();
        } catch (const EDatabaseError& e) {
            try {
                ctl.RollbackTran();
            } catch (const EDatabaseError&) {
            }
            outcome = e.Message().find(engine::kDatabaseBusyText) != std::string::npos ? "busy" : "error";
        }
        log << op << '\t' << Ms(start) << '\t' << outcome << '\t' << waited << '\n';
        log.flush();
    }
}

struct Stats {
    std::vector<double> Ms, Waits;
    int Refused = 0, Busy = 0, Errors = 0;
};

double Percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

int64_t Count(engine::PgDatabase& db, const std::string& sql) { return db.QueryNative(sql).Cell(0, 0).AsInteger(); }

void Script(const std::string& command, const std::string& state)
{
    const std::string line = "bash " MHOSP_PG_CLUSTER_SCRIPT " " + command + " " + state;
    if (std::system(line.c_str()) != 0) throw std::runtime_error("failed: " + line);
}

int Run(const fs::path& dir, int seconds)
{
    const std::string state = (dir / "cluster").string();
    setenv("MHOSP_PG_MAX_CONNECTIONS", "260", 1);   // 201 clerks, the run's own, the superuser's reserve
    Script("start", state);
    struct Stop {
        std::string State;
        ~Stop() { Script("stop", State); }
    } stop{state};
    std::ifstream in(state + "/url");
    std::string server;
    std::getline(in, server);
    setenv("PGPASSFILE", (state + "/pgpass").c_str(), 1);
    const std::string url = server + "mhosp_county";
    auto db = engine::OpenPgDatabase(url, engine::CreateSchema::IfNew);
    Seed(*db, seconds);
    std::printf("county: %d institutions, %d clerks each, one %d-stay save a minute, %d s\n", kInstitutions,
                kClerksEach, kBigSave, seconds);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<pid_t> children;
    std::vector<std::string> logs;
    auto spawn = [&](const std::string& org, bool big, unsigned seed) {
        logs.push_back((dir / ("clerk" + std::to_string(logs.size()))).string());
        const std::string out = logs.back();
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            int rc = 0;
            try {
                Clerk(url, org, big, end, out, seed);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "clerk: %s\n", e.what());
                rc = 1;
            }
            std::fflush(nullptr);
            _exit(rc);   // the parent's connection is left alone
        }
        children.push_back(pid);
    };
    spawn(Org(1), true, 1);
    for (int i = 1; i <= kInstitutions; ++i)
        for (int c = 0; c < kClerksEach; ++c) spawn(Org(i), false, static_cast<unsigned>(i * 10 + c));
    int failed = 0;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::map<std::string, Stats> stats;
    for (const auto& file : logs) {
        std::ifstream log(file);
        std::string line;
        while (std::getline(log, line)) {
            std::istringstream fields(line);
            std::string op, outcome;
            double ms = 0, wait = 0;
            std::getline(fields, op, '\t');
            fields >> ms >> outcome >> wait;
            Stats& s = stats[op];
            s.Ms.push_back(ms);
            s.Waits.push_back(wait);
            s.Refused += outcome == "refused";
            s.Busy += outcome == "busy";
            s.Errors += outcome == "error";
        }
    }
    std::printf("%-11s | %6s | %8s | %8s | %8s | %7s | %5s | %6s | %12s | %12s\n", "operation", "count", "p50 ms",
                "p99 ms", "max ms", "refused", "busy", "errors", "wait p50 ms", "wait p99 ms");
    for (const auto& [op, s] : stats)
        std::printf("%-11s | %6zu | %8.0f | %8.0f | %8.0f | %7d | %5d | %6d | %12.0f | %12.0f\n", op.c_str(), s.Ms.size(),
                    Percentile(s.Ms, 0.5), Percentile(s.Ms, 0.99), Percentile(s.Ms, 1.0), s.Refused, s.Busy, s.Errors,
                    Percentile(s.Waits, 0.5), Percentile(s.Waits, 0.99));
    std::printf("processes that failed: %d\n", failed);

    const int64_t orphans = Count(*db, " select count(*) from o_CbZyBxDj r where BillNo is not null and not exists "
                                       "(select 1 from o_CbZyZdb z where z.BillCode=r.BillCode and z.BillNo=r.BillNo) ");
    const int64_t foreign = Count(*db, " select count(*) from o_CbZyBxDj where BillNo is not null and BillCode<>OrgCode ");
    const int64_t wrongSums = Count(*db, " select count(*) from o_CbZyZdb z where Fee <> (select sum(TotalFee) from "
                                         "o_CbZyBxDj r where r.BillCode=z.BillCode and r.BillNo=z.BillNo) ");
    const int64_t doubled = Count(*db, "select count(*) - count(distinct (BillCode, BillNo)) from o_CbZyZdb");
    const int64_t statuses = Count(*db, " select count(*) from o_CbZyZdb where CheckStatus not in ('1','2') ");
    std::printf("invariants: stays on a missing bill %lld, on another series %lld, bills with wrong sums %lld, "
                "numbers twice in a series %lld, unknown statuses %lld\n",
                static_cast<long long>(orphans), static_cast<long long>(foreign), static_cast<long long>(wrongSums),
                static_cast<long long>(doubled), static_cast<long long>(statuses));
    return orphans || foreign || wrongSums || doubled || statuses || failed ? 1 : 0;
}

}  // namespace

int main()
{
    const char* given = std::getenv("MHOSP_COUNTY_SECONDS");
    const int seconds = std::clamp(given ? std::atoi(given) : 60, 10, 600);
    const fs::path dir = fs::temp_directory_path() / ("mhosp-county-" + std::to_string(getpid()));
    fs::create_directories(dir);
    int rc = 1;
    try {
        rc = Run(dir, seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "county_bench: %s\n", e.what());
    }
    fs::remove_all(dir);
    return rc;
}
