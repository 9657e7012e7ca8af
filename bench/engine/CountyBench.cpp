// A county on one server: 50 institutions with 200-2,000 discharged, unbilled stays each, 4 clerk
// processes each (200), every clerk clicking as a person does, one command every 5-20 s at
// random: a small save of 5-50 stays, a submit, a cancel of a bill (its stays freed), an add of
// stays to a bill of its own series (sums re-read), an undo of discharge (stays back into
// hospital), each with the module's statements and guards. One process saves 10,000 stays of the
// first institution a minute. A desk of the second institution freezes inside a transaction for
// longer than the server's idle limit, and the server is restarted in the middle of the run.
//
// First, as the floor, each command clicked by one desk alone on the server. Then prints
// operation | count | alone (the floor's p50) | p50 | p99 | max | refused | busy | lost | errors |
// lock wait p50 | lock wait p99, the p99 of the small writes, the busy refusals outside the big save's
// institution, the waits while the desk was frozen, and the invariants: every billed stay on an
// existing bill of its own series and still discharged, each bill's sums its stays', no bill
// without stays, numbers unique per series, each stay on one bill at a time and each bill's
// status only moving forward (both read from the bill events), the frozen desk's write gone.
// Exits non-zero when an invariant breaks or a process failed.
//
// A click's time is its transaction's, from the first statement to the commit; the list read
// before it is not counted. "lost": a click, or the list read before it, that met the restart.
//
// Every command writes in its institution's scope (BeginTranFor({"org:" + code})), as the module
// does; MHOSP_COUNTY_LOCKS=database runs them all under the one lock of the database
// (BeginTran) instead, to compare.
//
// Not part of the suite. Loopback only: a throw-away cluster of scripts/pg-test-cluster.sh for
// the run. Bounded: MHOSP_COUNTY_SECONDS (default 60, at least 60, at most 600) of clicking.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "StatementForms.h"
#include "engine/Connection.h"
#include "engine/PgDatabase.h"
#include "platform/SysUtils.h"
#include "support/BenchServer.h"

using namespace enginetest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kInstitutions = 50, kClerksEach = 4, kBigSave = 10000, kBillsAtStart = 3;
constexpr int kAloneRounds = 3;      // of each command, for the floor
constexpr int kServerIdleLimit = 5;  // s, what the engine sets on every connection
constexpr const char* kFrozenMark = "冻结台";

std::string Org(int i)
{
    char code[16];
    std::snprintf(code, sizeof code, "39%04d", i);
    return code;
}

const std::string kBigSaveOrg = Org(1), kFrozenOrg = Org(2);

// Stays of institution i: 200-2,000, the first one enough for a big save a minute.
int StaysOf(int i, int seconds) { return i == 1 ? kBigSave * (seconds / 60 + 2) : 200 + (i * 397) % 1801; }

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
double MsSince(Clock::time_point t) { return 1000 * SecondsSince(t); }

void SleepUntil(Clock::time_point t)
{
    if (Clock::now() < t) std::this_thread::sleep_until(t);
}

// How the commands' transactions lock: each its institution's scope, or the whole database.
enum class Locks { Scoped, Database };

// When the desk freezes and the server restarts: the freeze first, the restart after the desk
// has been told, both inside the run.
struct Plan {
    Locks Locking;
    Clock::time_point Start, End;
    double FreezeAt;  // s after the start
    double RestartAt;

    static Plan Of(int seconds, Locks locks)
    {
        Plan p;
        p.Locking = locks;
        p.Start = Clock::now();
        p.End = p.Start + std::chrono::seconds(seconds);
        p.FreezeAt = 0.08 * seconds;
        p.RestartAt = std::max(seconds / 2.0, p.FreezeAt + kServerIdleLimit + 15);
        return p;
    }
    Clock::time_point At(double seconds) const
    {
        return Start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
};

// ---- the module's statements that StatementForms.h lacks, as the module builds them

std::string StillDischargedAndUnbilled(const std::vector<RegKey>& stays)
{
    return "(" + Condition(stays) + ") and BillNo is null and OutDate is not null";
}

std::string CountStillDischargedAndUnbilled(const std::vector<RegKey>& stays)
{
    return " select count(*) as Cnt from o_CbZyBxDj where " + StillDischargedAndUnbilled(stays);
}

std::string SubmitTabTree(const std::string& org)
{
    return " select BillCode,BillName,BillNo, convert(varchar(10),WriteDate,126) as WriteDate, Fee,CanFreeFee  from "
           "o_CbZyZdb  where CheckStatus='1'    and BillCode=" +
           Q(org) + " order by BillCode,BillNo desc ";
}

std::string BillStatus(const std::string& org, const std::string& no)
{
    return " select CheckStatus from o_CbZyZdb  where BillCode=" + Q(org) + "   and BillNo=" + no;
}

std::string BillWriteDate(const std::string& org, const std::string& no)
{
    return " select convert(varchar(10),WriteDate,126) as WriteDate from o_CbZyZdb  where BillCode=" + Q(org) +
           "   and BillNo=" + no;
}

std::string BillAmounts(const std::string& org, const std::string& no)
{
    return " select Str(TotalFee,15,2) as TotalFee,Str(CanFreeFee,15,2) as CanFreeFee from o_CbZyBxDj  where "
           "BillCode=" +
           Q(org) + " and BillNo=" + no;
}

std::string SubmitBill(const std::string& org, const std::string& no)
{
    return " update o_cbzyzdb    set CheckStatus='2'  where BillCode=" + Q(org) + "   and BillNo=" + no;
}

std::string UnlinkBill(const std::string& org, const std::string& no)
{
    return " update o_cbzybxdj set BillCode = null,BillNo = null  where BillCode=" + Q(org) + " and BillNo=" + no;
}

std::string DeleteBill(const std::string& org, const std::string& no)
{
    return " delete from o_cbzyzdb  where BillCode=" + Q(org) + "   and BillNo=" + no;
}

std::string AddedBillSums(const std::string& org, const std::string& no)
{
    return " update o_CbZyZdb set o_CbZyZdb.Fee=a.TotalFee,o_CbZyZdb.CanFreeFee=a.CanFreeFee  from      ( select"
           " sum(TotalFee) as TotalFee,sum(CanFreeFee) as CanFreeFee        from o_CbZyBxDj a        where"
           " a.BillCode=" +
           Q(org) + " and a.BillNo=" + no + ") a" + " where o_CbZyZdb.BillCode=" + Q(org) +
           " and o_CbZyZdb.BillNo=" + no;
}

std::string UndoKeyWhere(const RegKey& k)
{
    return " where OrgCode=" + Q(k.Org) + "   and CoopMedCode=" + Q(k.Card) + "   and IDNo=" + k.IDNo +
           " and DiagNo=" + k.DiagNo;
}

// Settlement rows stay with a stay that a bill has taken meanwhile.
std::string UnlessBilled(const RegKey& k)
{
    return " and not exists (select 1 from o_CbZyBxDj " + UndoKeyWhere(k) + " and BillNo is not null)";
}

std::vector<std::string> UndoDischarge(const RegKey& k)
{
    return {" update o_cbzybxdj  set OutDate=null,DayCount=null,JsDate=null " + UndoKeyWhere(k) +
                " and BillNo is null and OutDate is not null",
            " delete from o_CbZyJsMxb  where CoopMedCode=" + Q(k.Card) + "   and IDNo=" + k.IDNo +
                " and DiagNo=" + k.DiagNo + "   and OrgCode=" + Q(k.Org) + UnlessBilled(k),
            " delete from o_CbZyJsb " + UndoKeyWhere(k) + UnlessBilled(k)};
}

// ---- a clerk's desk

// What the tree and the list showed of a bill before the click.
struct ShownBill {
    std::string No, WriteDate;
    size_t Count = 0;
    int64_t TotalCents = 0, CanFeeCents = 0;
    bool operator==(const ShownBill&) const = default;
};

int64_t Cents(const Variant& money)
{
    const std::string text = Trim(money.AsString());
    return text.empty() ? 0 : std::llround(std::stod(text) * 100);
}

struct Outcome {
    std::string Kind = "ok";  // ok, refused, busy, lost, error
    std::string Message;
};

Outcome OutcomeOf(const EDatabaseError& e)
{
    const std::string& lead = e.Summary();
    if (lead == engine::kDatabaseBusyText) return {"busy", lead};
    if (lead == engine::kConcurrentChangeText) return {"error", lead};
    if (lead == engine::kConnectionLostText || lead == engine::kCommitLostText ||
        lead == engine::kServerUnreachableText)
        return {"lost", lead};
    return {"error", e.Message()};
}

// One clerk's connection, the institution it bills for, and the module's commands on it.
class Desk {
public:
    Desk(std::shared_ptr<engine::PgDatabase> db, std::string org, Locks locks)
        : db_(std::move(db)), ctl_(db_), org_(std::move(org)), locks_(locks)
    {
        db_->SetBusyNotifier([this](bool waiting) {
            if (waiting)
                waitStart_ = Clock::now();
            else
                waitedMs_ += MsSince(waitStart_);
        });
    }

    const std::string& OrgCode() const { return org_; }
    engine::PgDatabase& Db() { return *db_; }
    double WaitedMs() const { return waitedMs_; }

    // The list before a click: `count` of the institution's discharged, unbilled stays at random.
    std::vector<RegKey> Unbilled(int count)
    {
        Variant args[] = {org_, count};
        const TDataPacket p =
            db_->QueryNative("select CoopMedCode from o_CbZyBxDj where OrgCode = ? and BillNo is null "
                             "and OutDate is not null order by random() limit ?::int",
                             args);
        std::vector<RegKey> keys;
        for (size_t r = 0; r < p.RowCount(); ++r) keys.push_back({org_, p.Cell(r, 0).AsString(), "1", "1"});
        return keys;
    }

    // The tree of made bills and the list of one of them, at random.
    std::optional<ShownBill> MadeBill(std::mt19937& random)
    {
        const TDataPacket tree = ctl_.OpenSql(SubmitTabTree(org_));
        ctl_.CloseSql();
        if (tree.RowCount() == 0) return std::nullopt;
        const size_t row = std::uniform_int_distribution<size_t>(0, tree.RowCount() - 1)(random);
        return Shown(tree.Cell(row, 2).AsString(), tree.Cell(row, 3).AsString());
    }

    // A click: `work` inside one transaction, false when its guards left it nothing to write
    // (rolled back: refused).
    Outcome Click(const std::function<bool()>& work)
    {
        waitedMs_ = 0;
        try {
            BeginWriting();
            if (!work()) {
                ctl_.RollbackTran();
                return {"refused", ""};
            }
            ctl_.CommitTran();
            return {};
        } catch (const EDatabaseError& e) {
            try {
                ctl_.RollbackTran();
            } catch (const EDatabaseError&) {
            }
            return OutcomeOf(e);
        }
    }

    // The commands' work, each true when it wrote.
    // Saving a bill: the next number of the series, then only the stays still discharged and unbilled.
    bool SaveBill(const std::vector<RegKey>& stays)
    {
        const std::string still = StillDischargedAndUnbilled(stays);
        const std::string no = std::to_string(Scalar(NextBillNo(org_)) + 1);
        if (Scalar(CountStillDischargedAndUnbilled(stays)) == 0) return false;
        ctl_.execSql(InsertBill(org_, no, org_, "2024-03-06", "王建国", still));
        ctl_.execSql(UpdateBilledRegistrations(org_, no, still));
        return true;
    }

    // Only a bill still made or returned, and as the clerk saw it.
    bool Submit(const ShownBill& bill)
    {
        const std::optional<std::string> status = Status(bill.No);
        if (!status || (*status != "1" && *status != "9") || ChangedSinceShown(bill)) return false;
        ctl_.execSql(SubmitBill(org_, bill.No));
        return true;
    }

    // Only a bill still made, and as the clerk saw it; its stays are freed.
    bool Cancel(const ShownBill& bill)
    {
        if (Status(bill.No) != std::optional<std::string>("1") || ChangedSinceShown(bill)) return false;
        ctl_.execSql(UnlinkBill(org_, bill.No));
        ctl_.execSql(DeleteBill(org_, bill.No));
        return true;
    }

    // Only to a bill still made or returned, only stays still discharged and unbilled; the
    // sums re-read from the stays inside the transaction.
    bool Add(const ShownBill& bill, const std::vector<RegKey>& stays)
    {
        const std::optional<std::string> status = Status(bill.No);
        if (!status || (*status != "1" && *status != "9")) return false;
        if (Scalar(CountStillDischargedAndUnbilled(stays)) == 0) return false;
        ctl_.execSql(UpdateBilledRegistrations(org_, bill.No, StillDischargedAndUnbilled(stays)));
        ctl_.execSql(AddedBillSums(org_, bill.No));
        return true;
    }

    // Only stays still discharged and unbilled go back into hospital.
    bool Undo(const std::vector<RegKey>& stays)
    {
        const int64_t undone = Scalar(CountStillDischargedAndUnbilled(stays));
        for (const RegKey& k : stays)
            for (const std::string& statement : UndoDischarge(k)) ctl_.execSql(statement);
        return undone > 0;
    }

    // The frozen desk's write: a mark on its bill that must never reach the database.
    void MarkBill(const std::string& no)
    {
        ctl_.execSql(" update o_CbZyZdb set PrincipalName=" + Q(kFrozenMark) + " where BillCode=" + Q(org_) +
                     " and BillNo=" + no);
    }

    // Its institution's stays, bills and series are all a command of this desk touches.
    void BeginWriting()
    {
        if (locks_ == Locks::Scoped)
            ctl_.BeginTranFor({"org:" + org_});
        else
            ctl_.BeginTran();
    }
    void CommitTran() { ctl_.CommitTran(); }

private:
    int64_t Scalar(const std::string& sql)
    {
        const int64_t v = ctl_.OpenSql(sql).Cell(0, 0).AsInteger();
        ctl_.CloseSql();
        return v;
    }

    std::optional<std::string> Status(const std::string& no)
    {
        const TDataPacket p = ctl_.OpenSql(BillStatus(org_, no));
        ctl_.CloseSql();
        if (p.RowCount() == 0) return std::nullopt;
        return p.Cell(0, 0).AsString();
    }

    ShownBill Shown(const std::string& no, const std::string& writeDate)
    {
        ShownBill shown{no, writeDate};
        const TDataPacket p = ctl_.OpenSql(BillAmounts(org_, no));
        ctl_.CloseSql();
        shown.Count = p.RowCount();
        for (size_t r = 0; r < p.RowCount(); ++r) {
            shown.TotalCents += Cents(p.Cell(r, 0));
            shown.CanFeeCents += Cents(p.Cell(r, 1));
        }
        return shown;
    }

    // Another clerk may have added to the bill or taken from it, or its number been freed and
    // taken again, since the list was loaded.
    bool ChangedSinceShown(const ShownBill& bill)
    {
        const TDataPacket p = ctl_.OpenSql(BillWriteDate(org_, bill.No));
        ctl_.CloseSql();
        return Shown(bill.No, p.RowCount() ? p.Cell(0, 0).AsString() : "") != bill;
    }

    std::shared_ptr<engine::PgDatabase> db_;
    engine::TEngineDataCtl ctl_;
    std::string org_;
    Locks locks_;
    Clock::time_point waitStart_;
    double waitedMs_ = 0;
};

// ---- the processes

// A line per command: operation, start (s into the run), ms (-1: it never began), outcome,
// lock wait ms, institution, message.
class CommandLog {
public:
    CommandLog(const std::string& path, const Plan& plan) : out_(path), plan_(plan) {}
    void Write(const std::string& op, Clock::time_point start, double ms, const Outcome& outcome, double waitMs,
               const std::string& org)
    {
        std::string message = outcome.Message;
        std::replace_if(
            message.begin(), message.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
        out_ << op << '\t' << std::chrono::duration<double>(start - plan_.Start).count() << '\t' << ms << '\t'
             << outcome.Kind << '\t' << waitMs << '\t' << org << '\t' << message << '\n';
        out_.flush();
    }

private:
    std::ofstream out_;
    const Plan& plan_;
};

enum class Command { SmallSave, Submit, Cancel, Add, Undo, BigSave };

const char* NameOf(Command c)
{
    switch (c) {
    case Command::SmallSave: return "small save";
    case Command::Submit: return "submit";
    case Command::Cancel: return "cancel";
    case Command::Add: return "add";
    case Command::Undo: return "undo";
    case Command::BigSave: return "big save";
    }
    return "?";
}

// Saves are the most of a clerk's day; submits, adds and undos follow, cancels the fewest.
Command Draw(std::mt19937& random)
{
    static const Command mix[] = {Command::SmallSave, Command::SmallSave, Command::SmallSave, Command::SmallSave,
                                  Command::SmallSave, Command::Submit,    Command::Submit,    Command::Add,
                                  Command::Add,       Command::Undo,      Command::Undo,      Command::Cancel};
    return mix[std::uniform_int_distribution<size_t>(0, std::size(mix) - 1)(random)];
}

int Between(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

// The list read before the click, then the click; false when the clerk had nothing to click on.
bool RunCommand(Desk& desk, Command command, std::mt19937& random, CommandLog& log)
{
    const auto before = Clock::now();
    std::optional<ShownBill> bill;
    std::vector<RegKey> stays;
    try {
        if (command == Command::Submit || command == Command::Cancel || command == Command::Add) {
            bill = desk.MadeBill(random);
            if (!bill) command = Command::SmallSave;  // nothing in the tree: the clerk makes a bill
        }
        const int count = command == Command::BigSave ? kBigSave
                          : command == Command::Add   ? Between(random, 1, 10)
                          : command == Command::Undo  ? Between(random, 1, 5)
                                                      : Between(random, 5, 50);
        if (command != Command::Submit && command != Command::Cancel) {
            stays = desk.Unbilled(count);
            if (stays.empty()) return false;
        }
    } catch (const EDatabaseError& e) {
        log.Write(NameOf(command), before, -1, OutcomeOf(e), 0, desk.OrgCode());
        return true;
    }
    const auto start = Clock::now();
    const Outcome outcome = desk.Click([&] {
        switch (command) {
        case Command::SmallSave:
        case Command::BigSave: return desk.SaveBill(stays);
        case Command::Submit: return desk.Submit(*bill);
        case Command::Cancel: return desk.Cancel(*bill);
        case Command::Add: return desk.Add(*bill, stays);
        case Command::Undo: return desk.Undo(stays);
        }
        return false;
    });
    log.Write(NameOf(command), start, MsSince(start), outcome, desk.WaitedMs(), desk.OrgCode());
    return true;
}

std::shared_ptr<engine::PgDatabase> OpenDesk(const std::string& url)
{
    return engine::OpenPgDatabase(url, engine::CreateSchema::No);
}

// A clerk until the end of the run; the big saver every minute from its fifth second.
void Clerk(const std::string& url, const std::string& org, bool big, const Plan& plan, const std::string& out,
           unsigned seed)
{
    Desk desk(OpenDesk(url), org, plan.Locking);
    CommandLog log(out, plan);
    std::mt19937 random(seed);
    for (auto next = plan.At(big ? 5 : Between(random, 0, 20000) / 1000.0); next < plan.End;) {
        SleepUntil(next);
        const auto clicked = Clock::now();
        if (!RunCommand(desk, big ? Command::BigSave : Draw(random), random, log))
            log.Write("skipped", clicked, -1, {}, 0, org);
        next = big ? next + std::chrono::seconds(60)
                   : Clock::now() + std::chrono::milliseconds(Between(random, 5000, 20000));
    }
}

// The desk frozen inside its transaction: a write on its bill, then asleep past the idle limit.
// It must be told at the commit, and its write must be gone. False when it was not told.
bool FrozenDesk(const std::string& url, const Plan& plan, const std::string& out)
{
    Desk desk(OpenDesk(url), kFrozenOrg, plan.Locking);
    CommandLog log(out, plan);
    std::mt19937 random(7);
    SleepUntil(plan.At(plan.FreezeAt));
    std::optional<ShownBill> bill = desk.MadeBill(random);
    if (!bill) {
        desk.Click([&] { return desk.SaveBill(desk.Unbilled(5)); });
        bill = desk.MadeBill(random);
    }
    if (!bill) throw std::runtime_error("the frozen desk found no bill to write on");
    const auto frozen = Clock::now();
    desk.BeginWriting();
    desk.MarkBill(bill->No);
    std::this_thread::sleep_for(std::chrono::seconds(kServerIdleLimit + 10));
    Outcome outcome{"committed", "the commit went through"};
    try {
        desk.CommitTran();
    } catch (const EDatabaseError& e) {
        const std::string why = e.Details().substr(0, e.Details().find('\n'));
        outcome = {"told", e.Summary() + " (" + why + ")"};
    }
    log.Write("frozen desk", frozen, MsSince(frozen), outcome, 0, kFrozenOrg);
    return outcome.Kind == "told";
}

// ---- the results

struct Line {
    std::string Op, Outcome, Org, Message;
    double Start = 0, Ms = 0, Wait = 0;
};

std::vector<Line> ReadLogs(const std::vector<std::string>& files)
{
    std::vector<Line> lines;
    for (const auto& file : files) {
        std::ifstream in(file);
        std::string text;
        while (std::getline(in, text)) {
            std::istringstream fields(text);
            Line l;
            std::string number;
            std::getline(fields, l.Op, '\t');
            std::getline(fields, number, '\t');
            l.Start = std::stod(number);
            std::getline(fields, number, '\t');
            l.Ms = std::stod(number);
            std::getline(fields, l.Outcome, '\t');
            std::getline(fields, number, '\t');
            l.Wait = std::stod(number);
            std::getline(fields, l.Org, '\t');
            std::getline(fields, l.Message);
            lines.push_back(std::move(l));
        }
    }
    return lines;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

struct Stats {
    size_t Count = 0;
    std::vector<double> Ms, Waits;  // of the clicks that began
    std::map<std::string, int> Outcomes;
    void Add(const Line& l)
    {
        ++Count;
        ++Outcomes[l.Outcome];
        if (l.Ms < 0) return;
        Ms.push_back(l.Ms);
        Waits.push_back(l.Wait);
    }
};

bool IsClick(const Line& l) { return l.Op != "skipped" && l.Op != "frozen desk"; }

// The floor: each command clicked by one desk alone on the server, before the run, through the
// same statements; the p50 of each operation's clicks, by operation.
std::map<std::string, double> AloneP50(const fs::path& dir, const std::string& url, Locks locks)
{
    const std::string out = (dir / "alone").string();
    {
        const Plan plan = Plan::Of(0, locks);
        CommandLog log(out, plan);
        std::mt19937 random(5);
        Desk quiet(OpenDesk(url), Org(kInstitutions), locks);
        for (int round = 0; round < kAloneRounds; ++round)
            for (Command c : {Command::SmallSave, Command::Submit, Command::Add, Command::Undo, Command::Cancel})
                RunCommand(quiet, c, random, log);
        Desk big(OpenDesk(url), kBigSaveOrg, locks);
        RunCommand(big, Command::BigSave, random, log);
    }
    std::map<std::string, std::vector<double>> ms;
    for (const Line& l : ReadLogs({out}))
        if (IsClick(l) && l.Outcome == "ok") ms[l.Op].push_back(l.Ms);
    std::map<std::string, double> p50;
    for (const auto& [op, values] : ms) p50[op] = Percentile(values, 0.5);
    return p50;
}

void PrintTable(const std::vector<Line>& lines, const std::map<std::string, double>& alone)
{
    std::map<std::string, Stats> stats;
    Stats small;
    for (const Line& l : lines) {
        if (!IsClick(l)) continue;
        stats[l.Op].Add(l);
        if (l.Op != "big save") small.Add(l);
    }
    std::printf("%-10s | %6s | %8s | %7s | %7s | %7s | %7s | %5s | %5s | %6s | %13s | %13s\n", "operation", "count",
                "alone ms", "p50 ms", "p99 ms", "max ms", "refused", "busy", "lost", "errors", "lock wait p50",
                "lock wait p99");
    for (auto& [op, s] : stats) {
        const auto floor = alone.find(op);
        std::printf("%-10s | %6zu | %8.0f | %7.0f | %7.0f | %7.0f | %7d | %5d | %5d | %6d | %13.0f | %13.0f\n",
                    op.c_str(), s.Count, floor == alone.end() ? 0.0 : floor->second, Percentile(s.Ms, 0.5),
                    Percentile(s.Ms, 0.99), Percentile(s.Ms, 1.0), s.Outcomes["refused"], s.Outcomes["busy"],
                    s.Outcomes["lost"], s.Outcomes["error"], Percentile(s.Waits, 0.5), Percentile(s.Waits, 0.99));
    }
    std::printf("small writes: p99 click %.0f ms (p50 %.0f ms, %zu clicks)\n", Percentile(small.Ms, 0.99),
                Percentile(small.Ms, 0.5), small.Count);
    std::printf("big saves:");
    for (const Line& l : lines)
        if (l.Op == "big save") std::printf(" at %.0f s %.0f ms %s;", l.Start, l.Ms, l.Outcome.c_str());
    std::printf("\n");
}

// The refusals, losses and errors of all the clicks.
void PrintOutcomes(const std::vector<Line>& lines)
{
    int busyFrozenOrg = 0, busyElsewhere = 0, deadlocks = 0, conflicts = 0, skipped = 0, lostInClick = 0,
        lostBefore = 0;
    std::set<std::string> errors;
    for (const Line& l : lines) {
        skipped += l.Op == "skipped";
        if (l.Outcome == "lost") ++(l.Ms < 0 ? lostBefore : lostInClick);
        if (l.Outcome == "busy" && l.Org != kBigSaveOrg) ++(l.Org == kFrozenOrg ? busyFrozenOrg : busyElsewhere);
        if (l.Outcome != "error") continue;
        deadlocks += l.Message.find("deadlock") != std::string::npos;
        conflicts += l.Message == engine::kConcurrentChangeText;
        if (errors.size() < 5) errors.insert(l.Message.substr(0, 300));
    }
    std::printf("busy outside the big save's institution: %d (%d of them at the frozen desk's institution %s, %d "
                "elsewhere)\n",
                busyFrozenOrg + busyElsewhere, busyFrozenOrg, kFrozenOrg.c_str(), busyElsewhere);
    std::printf("lost: %d inside a click's transaction, %d in the list read before a click\n", lostInClick, lostBefore);
    std::printf("deadlocks: %d; rows changed by another scope's writer: %d; clerks with nothing to tick: %d times\n",
                deadlocks, conflicts, skipped);
    for (const auto& e : errors) std::printf("  error: %s\n", e.c_str());
}

// How long the clerks waited for the lock while the desk was frozen: those of its own
// institution, of the big save's, and of all the others.
void PrintFreeze(const std::vector<Line>& lines)
{
    const auto desk = std::find_if(lines.begin(), lines.end(), [](const Line& l) { return l.Op == "frozen desk"; });
    if (desk == lines.end()) {
        std::printf("frozen desk: no report\n");
        return;
    }
    const double from = desk->Start, to = desk->Start + kServerIdleLimit;
    std::printf("frozen desk (%s): froze at %.1f s, idle limit %d s (the engine's), woke after %.1f s: %s \"%s\"\n",
                kFrozenOrg.c_str(), from, kServerIdleLimit, desk->Ms / 1000, desk->Outcome.c_str(),
                desk->Message.c_str());
    struct Group {
        explicit Group(const char* name) : Name(name) {}
        const char* Name;
        std::vector<double> Waits, Clicks;
        int Busy = 0;
    } groups[] = {Group("its own institution's"), Group("the big save's institution's"),
                  Group("the other institutions'")};
    for (const Line& l : lines) {
        if (!IsClick(l) || l.Ms < 0 || l.Start + l.Ms / 1000 < from || l.Start > to) continue;
        Group& g = groups[l.Org == kFrozenOrg ? 0 : l.Org == kBigSaveOrg ? 1 : 2];
        g.Waits.push_back(l.Wait);
        g.Clicks.push_back(l.Ms);
        g.Busy += l.Outcome == "busy";
    }
    for (const Group& g : groups)
        std::printf("  while frozen, %s clicks: %zu, lock wait p50 %.0f / p99 %.0f / max %.0f ms, click max %.0f ms, "
                    "busy %d\n",
                    g.Name, g.Waits.size(), Percentile(g.Waits, 0.5), Percentile(g.Waits, 0.99),
                    Percentile(g.Waits, 1.0), Percentile(g.Clicks, 1.0), g.Busy);
}

int64_t Count(engine::PgDatabase& db, const std::string& sql) { return db.QueryNative(sql).Cell(0, 0).AsInteger(); }

// Each bill's status events chain (each starts where the last ended) and move only forward; a
// cancel ends a bill whatever it was.
constexpr const char* kStatusBackwards = R"(
select count(*) from (
  select FromStatus, ToStatus, Action, lag(ToStatus) over w as Before, row_number() over w as n
  from o_CbZyZdbEvent where OrgCode is null
  window w as (partition by BillCode, BillNo order by EventNo)) e
where (n = 1 and FromStatus is not null) or (n > 1 and FromStatus is distinct from Before)
   or not ((FromStatus is null and ToStatus = '1' and Action = '制单')
        or (FromStatus in ('1','9') and ToStatus = '2')
        or (FromStatus = '2' and ToStatus in ('3','9'))
        or (FromStatus = '3' and ToStatus in ('4','9'))
        or (FromStatus = '4' and ToStatus = '9')
        or (ToStatus is null and Action = '取消')))";

// The last status event of each bill is where the bill stands (a cancelled bill is gone).
constexpr const char* kStatusAstray = R"(
select count(*) from
  (select distinct on (BillCode, BillNo) BillCode, BillNo, ToStatus from o_CbZyZdbEvent
   where OrgCode is null order by BillCode, BillNo, EventNo desc) last
  full join o_CbZyZdb z on z.BillCode = last.BillCode and z.BillNo = last.BillNo
where last.ToStatus is distinct from z.CheckStatus)";

// A stay leaves only the bill it was added to, and is added again only after it left.
constexpr const char* kStayOnTwoBills = R"(
select count(*) from (
  select Action, BillCode, BillNo, lag(Action) over w as PrevAction, lag(BillCode) over w as PrevCode,
         lag(BillNo) over w as PrevNo
  from o_CbZyZdbEvent where Action in ('添加', '移出')
  window w as (partition by OrgCode, CoopMedCode, IDNo, DiagNo order by EventNo)) e
where (Action = '添加' and PrevAction = '添加')
   or (Action = '移出' and (PrevAction is distinct from '添加' or PrevCode <> BillCode or PrevNo <> BillNo)))";

// Each stay carries the bill its last event put it on.
constexpr const char* kStayAstray = R"(
select count(*) from o_CbZyBxDj r left join
  (select distinct on (OrgCode, CoopMedCode, IDNo, DiagNo) OrgCode, CoopMedCode, IDNo, DiagNo, Action, BillCode, BillNo
   from o_CbZyZdbEvent where Action in ('添加', '移出') order by OrgCode, CoopMedCode, IDNo, DiagNo, EventNo desc) last
  on last.OrgCode = r.OrgCode and last.CoopMedCode = r.CoopMedCode and last.IDNo = r.IDNo and last.DiagNo = r.DiagNo
where (case when last.Action = '添加' then last.BillCode end) is distinct from r.BillCode
   or (case when last.Action = '添加' then last.BillNo end) is distinct from r.BillNo)";

bool InvariantsHold(engine::PgDatabase& db)
{
    const std::pair<const char*, std::string> checks[] = {
        {"stays on a missing bill", " select count(*) from o_CbZyBxDj r where BillNo is not null and not exists "
                                    "(select 1 from o_CbZyZdb z where z.BillCode=r.BillCode and z.BillNo=r.BillNo) "},
        {"stays on another series", " select count(*) from o_CbZyBxDj where BillNo is not null and BillCode<>OrgCode "},
        {"billed stays back in hospital",
         " select count(*) from o_CbZyBxDj where BillNo is not null and OutDate is null "},
        {"bills with wrong sums",
         " select count(*) from o_CbZyZdb z, (select BillCode, BillNo, sum(TotalFee) t, "
         "sum(CanFreeFee) c from o_CbZyBxDj where BillNo is not null group by BillCode, BillNo) s "
         "where s.BillCode=z.BillCode and s.BillNo=z.BillNo and (z.Fee<>s.t or z.CanFreeFee<>s.c) "},
        {"bills without stays", " select count(*) from o_CbZyZdb z where not exists (select 1 from o_CbZyBxDj r where "
                                "r.BillCode=z.BillCode and r.BillNo=z.BillNo) "},
        {"numbers twice in a series", "select count(*) - count(distinct (BillCode, BillNo)) from o_CbZyZdb"},
        {"unknown statuses", " select count(*) from o_CbZyZdb where CheckStatus not in ('1','2') "},
        {"status events backwards or broken", kStatusBackwards},
        {"bills astray of their events", kStatusAstray},
        {"stay events on two bills at once", kStayOnTwoBills},
        {"stays astray of their events", kStayAstray},
        {"the frozen desk's write", " select count(*) from o_CbZyZdb where PrincipalName = " + Q(kFrozenMark)},
    };
    bool hold = true;
    std::printf("invariants:");
    for (const auto& [what, sql] : checks) {
        const int64_t n = Count(db, sql);
        std::printf(" %s %lld%s;", what, static_cast<long long>(n), n ? " (BROKEN)" : "");
        hold = hold && n == 0;
    }
    std::printf("\nbills %lld (submitted %lld), billed stays %lld, bill events %lld\n",
                static_cast<long long>(Count(db, "select count(*) from o_CbZyZdb")),
                static_cast<long long>(Count(db, "select count(*) from o_CbZyZdb where CheckStatus='2'")),
                static_cast<long long>(Count(db, "select count(*) from o_CbZyBxDj where BillNo is not null")),
                static_cast<long long>(Count(db, "select count(*) from o_CbZyZdbEvent")));
    return hold;
}

// ---- the run

void Seed(engine::PgDatabase& db, int seconds)
{
    for (int i = 1; i <= kInstitutions; ++i) {
        Variant args[] = {Org(i), StaysOf(i, seconds)};
        db.ExecNative("insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,PatientName,InDate,OutDate,JsDate,"
                      "TotalFee,CanFreeFee) select ?, 'K' || lpad(n::text, 6, '0'), 1, 1, '患者' || n, '2024-03-01', "
                      "'2024-03-05', '2024-03-05', 100 + n % 50, 90 + n % 7 from generate_series(1, ?::int) n",
                      args);
    }
}

// A few bills of every institution before the clerks start, for their first submits.
void SeedBills(const std::shared_ptr<engine::PgDatabase>& db)
{
    std::mt19937 random(3);
    for (int i = 1; i <= kInstitutions; ++i) {
        Desk desk(db, Org(i), Locks::Database);
        for (int b = 0; b < kBillsAtStart; ++b) {
            const std::vector<RegKey> stays = desk.Unbilled(Between(random, 5, 20));
            const Outcome o = desk.Click([&] { return desk.SaveBill(stays); });
            if (o.Kind != "ok") throw std::runtime_error("seeding a bill: " + o.Kind + " " + o.Message);
        }
    }
    db->SetBusyNotifier({});
    db->ExecNative("ANALYZE");
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Every desk a process of its own, each with its log: the big saver, the clerks, the frozen desk.
struct Desks {
    std::vector<pid_t> Children;
    std::vector<std::string> Logs;
};

Desks StartDesks(const fs::path& dir, const std::string& url, const Plan& plan)
{
    Desks desks;
    auto spawn = [&](const std::function<bool(const std::string&)>& body) {
        desks.Logs.push_back((dir / ("desk" + std::to_string(desks.Logs.size()))).string());
        const std::string out = desks.Logs.back();
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            int rc = 0;
            try {
                rc = body(out) ? 0 : 1;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "desk: %s\n", e.what());
                rc = 1;
            }
            std::fflush(nullptr);
            _exit(rc);  // the parent's connection is left alone
        }
        desks.Children.push_back(pid);
    };
    spawn([&](const std::string& out) {
        Clerk(url, kBigSaveOrg, true, plan, out, 1);
        return true;
    });
    for (int i = 1; i <= kInstitutions; ++i)
        for (int c = 0; c < kClerksEach; ++c)
            spawn([&, i, c](const std::string& out) {
                Clerk(url, Org(i), false, plan, out, static_cast<unsigned>(i * 10 + c));
                return true;
            });
    spawn([&](const std::string& out) { return FrozenDesk(url, plan, out); });
    return desks;
}

// How many of the desks' processes failed.
int FailedDesks(const Desks& desks)
{
    int failed = 0;
    for (pid_t pid : desks.Children) {
        int status = 0;
        waitpid(pid, &status, 0);
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return failed;
}

int Run(const fs::path& dir, int seconds, Locks locks)
{
    setenv("MHOSP_PG_MAX_CONNECTIONS", "260", 1);  // 202 desks, the run's own, the superuser's reserve
    bench::TBenchServer server(dir / "cluster", bench::TBenchServer::ThrowAway{});
    const std::string url = server.Url("mhosp_county");
    auto db = engine::OpenPgDatabase(url, engine::CreateSchema::IfNew);
    Seed(*db, seconds);
    SeedBills(db);
    const std::map<std::string, double> alone = AloneP50(dir, url, locks);
    std::printf("county: %d institutions, %d clerks each, one %d-stay save a minute, %d s, %s, %u cores, load %s\n",
                kInstitutions, kClerksEach, kBigSave, seconds,
                locks == Locks::Scoped ? "a lock per institution" : "one lock for the database",
                std::thread::hardware_concurrency(), LoadAverage().c_str());

    const Plan plan = Plan::Of(seconds, locks);
    const Desks desks = StartDesks(dir, url, plan);

    SleepUntil(plan.At(plan.RestartAt));
    const auto restart = Clock::now();
    server.Restart();
    std::printf("server restarted at %.1f s (fast: sessions ended), back after %.0f ms\n", SecondsSince(plan.Start),
                MsSince(restart));

    const int failed = FailedDesks(desks);
    std::printf("load at the end %s\n", LoadAverage().c_str());

    const std::vector<Line> lines = ReadLogs(desks.Logs);
    PrintTable(lines, alone);
    PrintOutcomes(lines);
    PrintFreeze(lines);
    std::printf("processes that failed: %d\n", failed);
    // A new connection: the run's own met the restart.
    return InvariantsHold(*OpenDesk(url)) && failed == 0 ? 0 : 1;
}

}  // namespace

int main()
{
    const char* given = std::getenv("MHOSP_COUNTY_SECONDS");
    const int seconds = std::clamp(given ? std::atoi(given) : 60, 60, 600);
    const char* locking = std::getenv("MHOSP_COUNTY_LOCKS");
    const Locks locks = locking && std::string(locking) == "database" ? Locks::Database : Locks::Scoped;
    const fs::path dir = fs::temp_directory_path() / ("mhosp-county-" + std::to_string(getpid()));
    fs::create_directories(dir);
    int rc = 1;
    try {
        rc = Run(dir, seconds, locks);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "county_bench: %s\n", e.what());
    }
    fs::remove_all(dir);
    return rc;
}
