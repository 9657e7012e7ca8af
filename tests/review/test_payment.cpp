// The payment of archived bills on the demo data: batches, the one batch a bill may be in, the
// cancel before the confirm and never after, the rights of each command, and the admin tool's
// commands over the same functions.
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "ReviewTestSupport.h"
#include "engine/DemoData.h"
#include "pay/uPayment.h"

namespace rt {
namespace {

// These rights suffice for the commands run with this payer on valid data. The rights test
// contrasts them with 11,13, which may neither make a batch nor set an account, and with 15 alone,
// which may make a batch but not confirm it.
const pay::TPayer kOffice{"2002", "12,13,14,15,16"};

class Payment : public ::testing::Test {
protected:
    void SetUp() override { engine::SeedDemoData(db.Db()); }

    // The institution's archived bills, as the raw tables hold them.
    std::vector<TBillKey> ArchivedBills(const std::string& org)
    {
        const TDataPacket rows =
            db.Query("select BillCode,BillNo from s_CbZyZdb where BillCode='" + org + "' order by BillNo");
        std::vector<TBillKey> bills;
        for (size_t r = 0; r < rows.RowCount(); ++r)
            bills.push_back({rows.Cell(r, 0).AsString(), rows.Cell(r, 1).AsString()});
        return bills;
    }
    // The compensation of the bills' stays in cents, summed from the archive's stays.
    long long CentsOf(const std::vector<TBillKey>& bills)
    {
        // Each bill is summed as a double and rounded once, then added as whole cents, so stays of
        // 10.10 and 20.20 give 3030 whatever the binary remainder. A null FreeFee counts as zero.
        long long cents = 0;
        for (const auto& b : bills) {
            const TDataPacket rows =
                db.Query("select FreeFee from s_CbZyBxDj where BillCode='" + b.BillCode + "' and BillNo=" + b.BillNo);
            double bill = 0;
            for (size_t r = 0; r < rows.RowCount(); ++r) bill += rows.IsNull(r, 0) ? 0 : rows.Cell(r, 0).AsFloat();
            cents += std::llround(bill * 100);
        }
        return cents;
    }

    // Declaration order is a dependency: the directory must exist before the database opens in it,
    // and the control is built on that database. Destruction runs in reverse, so the directory
    // goes last.
    TTempDir dir;
    TFixtureDb db{dir.Path()};
    engine::TEngineDataCtl ctl{db.Shared()};
};

TEST_F(Payment, ABatchPaysArchivedBillsOnceWithTheInstitutionsAccountToTheCent)
{
    const std::vector<TBillKey> bills = ArchivedBills(engine::kDemoArchiveOnlySeries);
    ASSERT_GE(bills.size(), 2u);
    const std::vector<TBillKey> two(bills.begin(), bills.begin() + 2);
    const pay::TMadeBatch made = pay::MakeBatch(ctl, kOffice, engine::kDemoArchiveOnlySeries, two);
    EXPECT_EQ(made.Bills, 2);
    EXPECT_TRUE(made.LeftOut.empty());
    EXPECT_EQ(std::llround(made.Amount * 100), CentsOf(two));

    const pay::TBatch batch = pay::BatchOf(ctl, made.BatchNo);
    EXPECT_EQ(batch.Status, pay::kStatusMade);
    EXPECT_EQ(batch.BankName, engine::kDemoBankName);
    EXPECT_EQ(batch.AccountNo, std::string("6228") + engine::kDemoArchiveOnlySeries);
    EXPECT_EQ(batch.MakerCode, "2002");
    const auto listed = pay::BatchBills(ctl, made.BatchNo);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(std::llround((listed[0].Amount + listed[1].Amount) * 100), CentsOf(two));
    // Bills in a made batch leave the payable list at once, before any confirm.
    EXPECT_EQ(pay::PayableBills(ctl, engine::kDemoArchiveOnlySeries).size(), bills.size() - 2);

    // A second batch cannot take them: the list it was made from is re-checked, and the
    // database's key refuses a statement that goes round the functions.
    const pay::TMadeBatch next = pay::MakeBatch(ctl, kOffice, engine::kDemoArchiveOnlySeries, {two[0], bills[2]});
    // A bill already taken is reported and skipped while the other goes ahead; when none is left,
    // as in the next call, MakeBatch refuses instead of making an empty batch.
    EXPECT_EQ(next.LeftOut, std::vector<std::string>{two[0].BillCode + "/" + two[0].BillNo});
    EXPECT_EQ(next.Bills, 1);
    EXPECT_THROW(pay::MakeBatch(ctl, kOffice, engine::kDemoArchiveOnlySeries, two), pay::ERefusal);
    // The key has to cover the bill without its batch number: this insert names another batch, 99,
    // and must still fail.
    EXPECT_ANY_THROW(db.Exec("insert into o_CbZyPayBill(BillCode,BillNo,BatchNo,Amount) values('" + two[0].BillCode +
                             "'," + two[0].BillNo + ",99,1)"));
    // Two rows from the first batch and one from the second; the refused calls added none.
    EXPECT_EQ(db.Scalar("select count(*) from o_CbZyPayBill"), "3");
}

TEST_F(Payment, ABatchIsCancelledBeforeItsConfirmNeverAfter)
{
    const std::vector<TBillKey> bills = ArchivedBills(engine::kDemoArchiveOnlySeries);
    const int first = pay::MakeBatch(ctl, kOffice, engine::kDemoArchiveOnlySeries, {bills[0]}).BatchNo;
    pay::CancelBatch(ctl, kOffice, first);
    EXPECT_EQ(pay::BatchOf(ctl, first).Status, pay::kStatusCancelled);
    EXPECT_THROW(pay::ConfirmBatch(ctl, kOffice, first), pay::ERefusal);

    // The cancelled batch's bill is payable again, and a confirmed batch stays as it is.
    const int second = pay::MakeBatch(ctl, kOffice, engine::kDemoArchiveOnlySeries, {bills[0]}).BatchNo;
    // The number of a cancelled batch is not handed out again, so a reference to it stays
    // unambiguous.
    EXPECT_GT(second, first);
    pay::ConfirmBatch(ctl, kOffice, second);
    // Confirming is final: neither a cancel nor a second confirm is accepted, and the checks that
    // follow show the status, confirmer and bill row still in place.
    EXPECT_THROW(pay::CancelBatch(ctl, kOffice, second), pay::ERefusal);
    EXPECT_THROW(pay::ConfirmBatch(ctl, kOffice, second), pay::ERefusal);
    const pay::TBatch paid = pay::BatchOf(ctl, second);
    EXPECT_EQ(paid.Status, pay::kStatusConfirmed);
    EXPECT_EQ(paid.ConfirmerCode, "2002");
    EXPECT_EQ(db.Scalar("select count(*) from o_CbZyPayBill where BatchNo=" + std::to_string(second)), "1");

    // What the clinic's history shows beside the bill.
    const TDataPacket shown = db.Query("select " + PaidColumnsSql("z") + " from s_CbZyZdb z where z.BillCode='" +
                                       bills[0].BillCode + "' and z.BillNo=" + bills[0].BillNo);
    EXPECT_EQ(shown.Cell(0, 0).AsString(), std::to_string(second));
    EXPECT_EQ(shown.Cell(0, 1).AsString(), paid.ConfirmTime.substr(0, 10));
}

TEST_F(Payment, EachCommandNeedsItsRightAndRefusesWhatTheDataDoNotAllow)
{
    const std::vector<TBillKey> bills = ArchivedBills(engine::kDemoArchiveOnlySeries);
    const pay::TPayer reviewer{"2001", "11,13"};
    const pay::TPayer maker{"2003", "15"};
    EXPECT_THROW(pay::MakeBatch(ctl, reviewer, engine::kDemoArchiveOnlySeries, {bills[0]}), pay::ERefusal);
    EXPECT_THROW(pay::SetBankAccount(ctl, reviewer, engine::kDemoArchiveOnlySeries, {"银行", "户名", "1"}),
                 pay::ERefusal);
    const int batch = pay::MakeBatch(ctl, maker, engine::kDemoArchiveOnlySeries, {bills[0]}).BatchNo;
    EXPECT_THROW(pay::ConfirmBatch(ctl, maker, batch), pay::ERefusal);
    EXPECT_EQ(pay::BatchOf(ctl, batch).Status, pay::kStatusMade);

    // A bill of another institution, a working (not archived) bill, an institution without an account.
    EXPECT_THROW(pay::MakeBatch(ctl, kOffice, "320101", {bills[1]}), pay::ERefusal);
    const std::string working = db.Scalar("select min(BillNo) from o_CbZyZdb where BillCode='320101'");
    EXPECT_THROW(pay::MakeBatch(ctl, kOffice, "320101", {{"320101", working}}), pay::ERefusal);
    // With the account cleared, the archived bills of 320101 are refused; the same list goes
    // through below once a full account is set. An account with an empty second field is refused
    // in between.
    db.Exec("update p_Ylfwdw set BankAccountNo=null where OrgCode='320101'");
    EXPECT_THROW(pay::MakeBatch(ctl, kOffice, "320101", ArchivedBills("320101")), pay::ERefusal);
    EXPECT_THROW(pay::SetBankAccount(ctl, kOffice, "320101", {"银行", "", "1"}), pay::ERefusal);
    pay::SetBankAccount(ctl, kOffice, "320101", {"县农商银行", "城关镇卫生院", "6217001"});
    EXPECT_EQ(pay::MakeBatch(ctl, kOffice, "320101", ArchivedBills("320101")).Bills, 1);
    // The maker's batch and the last one; the refused calls left no batch rows behind.
    EXPECT_EQ(db.Scalar("select count(*) from o_CbZyPayBatch"), "2");
}

// The admin tool runs the same functions with the named user's rights.
std::string RunTool(const std::string& command, int& status)
{
    // Standard error is folded into the output so that refusal messages can be matched too. The
    // status is the tool's exit code, or -1 when the pipe could not be opened.
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    status = p ? WEXITSTATUS(pclose(p)) : -1;
    return out;
}

TEST_F(Payment, TheAdminToolMakesConfirmsAndListsABatchAsTheNamedUser)
{
    const std::string tool = std::string(MHOSP_SQL) + " '" + db.Target() + "' pay ";
    const std::string org = engine::kDemoArchiveOnlySeries;
    const std::vector<TBillKey> bills = ArchivedBills(org);
    int status = 0;
    std::string out =
        RunTool(tool + "make " + org + " " + bills[0].BillNo + " " + bills[1].BillNo + " --user 2001", status);
    // Exit codes tell the outcomes apart: 0 for done, 1 for a refusal, 2 for an argument that
    // cannot be used, such as x for a bill number at the end.
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("您没有拨付的权限"), std::string::npos) << out;
    out = RunTool(tool + "make " + org + " " + bills[0].BillNo + " " + bills[1].BillNo + " --user 2002", status);
    ASSERT_EQ(status, 0) << out;
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.2f", static_cast<double>(CentsOf({bills[0], bills[1]})) / 100);
    // The refused attempt used up no number, so this is batch 1, which the later commands name.
    EXPECT_NE(out.find(std::string("batch 1: 2 bills, ") + amount), std::string::npos) << out;
    out = RunTool(tool + "confirm 1 --user 2002", status);
    EXPECT_EQ(status, 0) << out;
    out = RunTool(tool + "cancel 1 --user 2002", status);
    EXPECT_EQ(status, 1) << out;
    out = RunTool(tool + "show 1 --csv", status);
    EXPECT_EQ(status, 0) << out;
    // The total row carries the bill count 2 and the same amount as the make message, so both
    // outputs are held to the archive's sum.
    EXPECT_NE(out.find(std::string("合计,,,2,") + amount), std::string::npos) << out;
    out = RunTool(tool + "make " + org + " x --user 2002", status);
    EXPECT_EQ(status, 2) << out;
}

}  // namespace
}  // namespace rt
