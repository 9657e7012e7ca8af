// Saving bills as the module does: a 10,000-registration bill, two processes numbering one
// series, and a process killed in the middle of a bill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "EngineFixture.h"
#include "StatementForms.h"
#include "engine/SchemaUpgrade.h"

using namespace enginetest;

namespace {

// Saves bills against a SQLite file with the statements the module sends, and checks numbering,
// totals and recovery. InsertDischarged fills the file with registrations, Registration and
// Registrations name them by the same card numbers, and SaveBill puts a chosen set on the next
// bill in one transaction. For the concurrent and killed cases the saving runs in child processes
// that open their own connections, while the parent waits and then counts bills and registrations.
// A SQLite connection must not be carried across a fork, so the parent closes its own before it
// starts a child.
const std::string kOrg = "320101";
const std::string kOrgName = "城关镇卫生院";

// `count` discharged, unbilled registrations with cards 320101000001, 320101000002, ...
void InsertDischarged(engine::Database& db, int count)
{
    // The single parameter is the last number of the recursive count from 1. BillCode and BillNo
    // are not among the columns inserted, which leaves the rows unbilled, and the fee runs from
    // 100 to 149 so that totals depend on which rows a bill took.
    Variant args[] = {count};
    db.ExecSqlite("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<?) "
                  "INSERT INTO o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,PatientName,Sex,Age,AgeUnit,InDate,OutDate,"
                  "JsDate,TotalFee,CanFreeFee,FreeFee) SELECT '320101', printf('320101%06d', i), 1, 1, '患者' || i, "
                  "'男', 40, '岁', '2024-03-01', '2024-03-05', '2024-03-05', 100 + i % 50, 90, 45 FROM n",
                  args);
}

// Must give the same card as the printf in InsertDischarged, six digits padded with zeros: 7
// becomes 320101000007. If the two formats part, the conditions built from these keys match no
// row.
RegKey Registration(int i)
{
    char card[32];
    std::snprintf(card, sizeof card, "320101%06d", i);
    return {kOrg, card, "1", "1"};
}

// Covers first up to first + count - 1, so (4, 3) gives registrations 4, 5 and 6.
std::vector<RegKey> Registrations(int first, int count)
{
    std::vector<RegKey> keys;
    for (int i = first; i < first + count; ++i) keys.push_back(Registration(i));
    return keys;
}

// The bill-saving transaction: next number, insert, update, commit. Returns the number.
int64_t SaveBill(IDataCtl& ctl, const std::vector<RegKey>& keys, bool commit = true)
{
    // One condition serves both the insert, which sums the fees, and the update, which marks the
    // registrations, so the bill's total and its stays come from the same rows.
    const std::string condition = Condition(keys);
    ctl.BeginTran();
    try {
        // The last number is read inside the transaction that uses it. Read before it, the same
        // number could be taken by two processes.
        TDataPacket next = ctl.OpenSql(NextBillNo(kOrg));
        ctl.CloseSql();
        int64_t n = next.Cell(0, 0).AsInteger() + 1;
        ctl.execSql(InsertBill(kOrg, std::to_string(n), kOrgName, "2024-03-06", "王建国", condition));
        ctl.execSql(UpdateBilledRegistrations(kOrg, std::to_string(n), condition));
        // With commit false the transaction stays open on return, holding the inserted bill and
        // the marked registrations; the caller then decides how it ends.
        if (commit) ctl.CommitTran();
        return n;
    } catch (...) {
        // Ends the failed transaction before the error goes on, so that the connection is not left
        // inside it.
        ctl.RollbackTran();
        throw;
    }
}

// A scheme file of `dir` with `count` discharged, unbilled registrations.
std::string DischargedFile(const TempDir& dir, int count)
{
    const std::string path = dir.File("scheme.db");
    // The temporary database is closed at the end of this statement, before a caller starts its
    // clerks.
    InsertDischarged(*engine::OpenDatabase(path), count);
    return path;
}

// A clerk in a process of its own saving a bill for each of `count` registrations from `first`.
pid_t SavingClerk(const std::string& path, int first, int count)
{
    // The connection is opened inside the child, so each clerk has its own and they meet in the
    // file alone.
    return Child([&path, first, count] {
        auto db = engine::OpenDatabase(path, engine::CreateSchema::No);
        engine::TSqliteDataCtl ctl(db);
        for (int i = 0; i < count; ++i) SaveBill(ctl, {Registration(first + i)});
    });
}

TEST(BillSaving, TenThousandRegistrationsInOneBill)
{
    TempDir dir;
    auto db = engine::OpenDatabase(dir.File("scheme.db"));
    InsertDischarged(*db, 10000);
    engine::TSqliteDataCtl ctl(db);
    int64_t n = SaveBill(ctl, Registrations(1, 10000));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(Scalar(*db, "select count(*) from o_CbZyBxDj where BillCode='320101' and BillNo=1").AsInteger(), 10000);
    // The one bill holds the whole table, so both sides are 10000 * 100 plus 200 rounds of 0 to 49
    // (1225 each), 1245000 in all.
    EXPECT_DOUBLE_EQ(Scalar(*db, "select Fee from o_CbZyZdb where BillNo=1").AsFloat(),
                     Scalar(*db, "select sum(TotalFee) from o_CbZyBxDj").AsFloat());
    // the re-check of Part's first form with the long condition in parentheses
    EXPECT_EQ(ctl.OpenSql(" select OrgCode,CoopMedCode,IDNO,DiagNo,PatientName  from o_CbZyBxDj  where (" +
                          Condition(Registrations(1, 10000)) + ") and BillCode is not null")
                  .RowCount(),
              10000u);
}

TEST(BillSaving, TwoProcessesNumberOneSeriesWithoutCollision)
{
    TempDir dir;
    const std::string path = DischargedFile(dir, 400);
    // The ranges 1 to 200 and 201 to 400 do not overlap, so the clerks compete for bill numbers
    // but never for a registration.
    pid_t a = SavingClerk(path, 1, 200), b = SavingClerk(path, 201, 200);
    EXPECT_EQ(ExitCode(a), 0);
    EXPECT_EQ(ExitCode(b), 0);
    auto db = engine::OpenDatabase(path, engine::CreateSchema::No);
    EXPECT_EQ(Scalar(*db, "select count(distinct BillNo) from o_CbZyZdb where BillCode='320101'").AsInteger(), 400);
    // With numbers starting at 1, 400 different ones and a highest of 400 mean that none was
    // skipped or used twice.
    EXPECT_EQ(Scalar(*db, "select max(BillNo) from o_CbZyZdb").AsInteger(), 400);
    EXPECT_EQ(Scalar(*db, "select count(*) from o_CbZyBxDj where BillNo is null").AsInteger(), 0);
    // every registration on exactly one bill, and every bill holding exactly its one registration
    EXPECT_EQ(Scalar(*db, "select count(*) from o_CbZyZdb z where (select count(*) from o_CbZyBxDj r "
                          "where r.BillCode=z.BillCode and r.BillNo=z.BillNo) <> 1")
                  .AsInteger(),
              0);
}

TEST(BillSaving, KilledInTheMiddleOfABillLeavesEarlierBillsIntact)
{
    TempDir dir;
    const std::string path = dir.File("scheme.db");
    {
        auto db = engine::OpenDatabase(path);
        InsertDischarged(*db, 20);
    }
    // The child writes a byte once its last bill is in place but uncommitted. The parent's read
    // waits for that byte, so the kill lands inside the open transaction and not at a chance
    // moment.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = Child([&] {
        auto db = engine::OpenDatabase(path, engine::CreateSchema::No);
        engine::TSqliteDataCtl ctl(db);
        // Five bills of three: registrations 1 to 3, 4 to 6, and so on up to 13 to 15. The
        // unfinished sixth bill takes 16 to 20.
        for (int i = 0; i < 5; ++i) SaveBill(ctl, Registrations(1 + 3 * i, 3));
        SaveBill(ctl, Registrations(16, 5), /*commit=*/false);  // inserted and updated, not committed
        char c = 'x';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        // Keeps the process, and with it the open transaction, alive until the signal arrives;
        // returning would close the connection in an orderly way.
        pause();
    });
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so no rollback or destructor ran in the child and the recovery is
    // left to the next connection.
    EXPECT_EQ(ExitCode(pid), 128 + SIGKILL);
    close(ready[0]);
    close(ready[1]);

    auto db = engine::OpenDatabase(path, engine::CreateSchema::No);
    EXPECT_EQ(Scalar(*db, "PRAGMA integrity_check").AsString(), "ok");
    EXPECT_EQ(Scalar(*db, "select count(*) from o_CbZyZdb").AsInteger(), 5);
    EXPECT_EQ(Scalar(*db, "select max(BillNo) from o_CbZyZdb").AsInteger(), 5);
    // Five committed bills of three registrations make 15; the five of the unfinished bill must be
    // unbilled again.
    EXPECT_EQ(Scalar(*db, "select count(*) from o_CbZyBxDj where BillNo is not null").AsInteger(), 15);
    EXPECT_EQ(Scalar(*db, "select count(*) from o_CbZyBxDj where BillNo is null").AsInteger(), 5);
    for (int b = 1; b <= 5; ++b)
        EXPECT_EQ(Scalar(*db, "select count(*) from o_CbZyBxDj where BillNo=" + std::to_string(b)).AsInteger(), 3);
    engine::TSqliteDataCtl ctl(db);
    // The same registrations go through now, and the bill gets 6, the number the killed one had
    // held, so the series has no gap.
    EXPECT_EQ(SaveBill(ctl, Registrations(16, 5)), 6);  // the lock died with the process
}

// mhosp-sql --backup while two clerks save bills: each copy is one consistent state, every
// bill in it with its stays, and says what it holds.
TEST(BillSaving, ABackupTakenWhileTwoProcessesSaveIsConsistent)
{
    TempDir dir;
    const std::string path = DischargedFile(dir, 600);
    const pid_t clerks[] = {SavingClerk(path, 1, 300), SavingClerk(path, 301, 300)};
    std::vector<std::string> copies;
    // waitpid with WNOHANG gives 0 while a child still runs, its pid when it has just ended and -1
    // once it has been collected, so 0 alone counts as saving.
    auto saving = [&] {
        bool any = false;
        for (pid_t pid : clerks) any = any || waitpid(pid, nullptr, WNOHANG) == 0;
        return any;
    };
    // The second condition makes sure of one copy even if both clerks finish before the first
    // check.
    while (saving() || copies.empty()) {
        const std::string copy = dir.File("copy" + std::to_string(copies.size()) + ".db");
        const std::string said = copy + ".out";
        ASSERT_EQ(std::system((std::string(MHOSP_SQL) + " " + path + " --backup " + copy + " >" + said).c_str()), 0);
        std::ifstream in(said);
        std::string line;
        std::getline(in, line);
        // The tool's figures are compared with the copy and not with the source, which the clerks
        // have moved on in the meantime.
        const engine::BackupContents held = engine::CheckBackup(copy);
        EXPECT_NE(line.find("integrity ok"), std::string::npos) << line;
        EXPECT_NE(line.find(", " + std::to_string(held.Bills) + " bills, " + std::to_string(held.Stays) + " stays"),
                  std::string::npos)
            << line;
        copies.push_back(copy);
    }
    for (pid_t pid : clerks) waitpid(pid, nullptr, 0);
    // A copy with 1 to 599 bills shows that a backup really fell among the saves; copies of the
    // empty or the finished state would prove nothing about consistency.
    bool halfWay = false;
    for (const std::string& copy : copies) {
        SCOPED_TRACE(copy);
        auto db = engine::OpenDatabase(copy, engine::CreateSchema::No);
        const int64_t bills = Scalar(*db, "select count(*) from o_CbZyZdb").AsInteger();
        halfWay = halfWay || (bills > 0 && bills < 600);
        // The clerks put one registration on a bill, so the two counts agree unless a copy caught
        // a bill between its insert and its update. A bill without stays has a null sum and slips
        // through the fee check below; this count is what catches it.
        EXPECT_EQ(Scalar(*db, "select count(*) from o_CbZyBxDj where BillNo is not null").AsInteger(), bills);
        EXPECT_EQ(Scalar(*db, "select count(*) from o_CbZyZdb z where Fee <> (select sum(TotalFee) from o_CbZyBxDj r "
                              "where r.BillCode = z.BillCode and r.BillNo = z.BillNo)")
                      .AsInteger(),
                  0);
    }
    EXPECT_TRUE(halfWay) << "no copy was taken while the clerks saved";
}

}  // namespace
