/*
 * Pays institutions for their reviewed bills in batches: it lists the bills still payable, groups
 * them into a numbered batch, and later confirms or cancels that batch. A batch starts as made and
 * moves once, to confirmed or to cancelled. A row in o_CbZyPayBill is what marks a bill as taken,
 * so making a batch removes its bills from the payable list and cancelling puts them back. The
 * functions that write check the payer's right first and then work inside one transaction,
 * reporting a refusal by throwing ERefusal. The functions that only read ask for no right and open
 * no transaction.
 */
#include "pay/uPayment.h"

#include <cmath>
#include <cstdio>

#include "common/uRegistration.h"
#include "common/uRights.h"
#include "common/uTransaction.h"
#include "pay/uReviewTime.h"

namespace pay {

namespace {

// Takes the packet and closes the query at once, so the caller can read the rows while issuing its
// next statement, as MakeBatch does in its loop.
TDataPacket Rows(IDataCtl& db, const std::string& sql)
{
    TDataPacket rows = db.OpenSql(sql);
    db.CloseSql();
    return rows;
}

// Null and empty text become the same, which lets MakeBatch test for a missing bank account with a
// single empty().
std::string TextAt(const TDataPacket& rows, size_t row, size_t field)
{
    return rows.IsNull(row, field) ? std::string() : rows.Cell(row, field).AsString();
}
// Goes through a floating value and rounds instead of truncating, so a count delivered as
// 2.9999999 still gives 3. Null gives 0.
int IntAt(const TDataPacket& rows, size_t row, size_t field)
{
    return rows.IsNull(row, field) ? 0 : static_cast<int>(std::llround(rows.Cell(row, field).AsFloat()));
}
// Brings amounts to whole cents on the way in: 10.004 becomes 1000.4, rounds to 1000 and is
// returned as 10.00. Null counts as 0.
double CentsAt(const TDataPacket& rows, size_t row, size_t field)
{
    return rows.IsNull(row, field) ? 0.0 : std::round(rows.Cell(row, field).AsFloat() * 100.0) / 100.0;
}

// Formats from whole cents with integers, so the text always has a point and two decimals whatever
// the locale. The sign is written separately because integer division would lose it: -0.5 is -50
// cents, -50 / 100 is 0, and the result is still "-0.50".
std::string SqlMoney(double amount)
{
    const long long cents = std::llround(amount * 100.0);
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", std::llabs(cents) / 100,
                  std::llabs(cents) % 100);
    return text;
}

void RequireRight(const TPayer& payer, int right, const char* what)
{
    if (!HoldsRight(payer.RightParam, right)) throw ERefusal(std::string("您没有") + what + "的权限！");
}

std::string BillText(const TBillKey& bill) { return bill.BillCode + "/" + bill.BillNo; }

// Archived bills with their stays and compensation, not in a batch; `where` narrows them.
std::string PayableSql(const std::string& where)
{
    // Callers read the fields by position (0 code, 1 number, 2 date, 3 stays, 4 amount), so the
    // order must not change. The condition follows an "and", so it cannot be empty. Counting and
    // summing in subqueries keeps a bill without stays in the result, with 0 for both.
    return "select z.BillCode,z.BillNo,convert(varchar(10),z.WriteDate,120) as WriteDate,"
           "(select count(*) from s_CbZyBxDj d where d.BillCode=z.BillCode and d.BillNo=z.BillNo) as Stays,"
           "(select round(isnull(sum(d.FreeFee),0),2) from s_CbZyBxDj d where d.BillCode=z.BillCode and "
           "d.BillNo=z.BillNo) as Amount from s_CbZyZdb z where not exists (select 1 from o_CbZyPayBill p where "
           "p.BillCode=z.BillCode and p.BillNo=z.BillNo) and " +
           where + " order by z.BillCode,z.BillNo";
}

// The positions follow the column order of kBatchColumns, so the two must be changed together. The
// confirmer and confirm time are not written when a batch is made and stay empty until it is
// confirmed.
TBatch BatchFrom(const TDataPacket& rows, size_t r)
{
    TBatch b;
    b.BatchNo = IntAt(rows, r, 0);
    b.OrgCode = TextAt(rows, r, 1);
    b.OrgName = TextAt(rows, r, 2);
    b.BankName = TextAt(rows, r, 3);
    b.AccountName = TextAt(rows, r, 4);
    b.AccountNo = TextAt(rows, r, 5);
    b.Bills = IntAt(rows, r, 6);
    b.Amount = CentsAt(rows, r, 7);
    b.Status = TextAt(rows, r, 8);
    b.MakerCode = TextAt(rows, r, 9);
    b.MakeTime = TextAt(rows, r, 10);
    b.ConfirmerCode = TextAt(rows, r, 11);
    b.ConfirmTime = TextAt(rows, r, 12);
    return b;
}

// Ends with a space so that a where or order by clause can be appended directly.
const char* kBatchColumns = "select BatchNo,OrgCode,OrgName,BankName,BankAccountName,BankAccountNo,BillCount,Amount,"
                            "Status,MakerCode,MakeTime,ConfirmerCode,ConfirmTime from o_CbZyPayBatch ";

// The batch's status inside the caller's transaction; ERefusal when there is no such batch.
std::string StatusNow(IDataCtl& db, int batchNo)
{
    const TDataPacket rows = Rows(db, "select Status from o_CbZyPayBatch where BatchNo=" + std::to_string(batchNo));
    if (rows.RowCount() == 0) throw ERefusal("没有第" + std::to_string(batchNo) + "批拨付！");
    return TextAt(rows, 0, 0);
}

// The length is counted in bytes, not characters: 51 Chinese characters at two bytes each are 102
// and exceed a limit of 100.
void CheckText(const std::string& value, size_t length, const char* name)
{
    if (value.empty()) throw ERefusal(std::string("请填写") + name + "！");
    if (value.size() > length) throw ERefusal(std::string(name) + "太长！");
}

}  // namespace

std::string StatusName(const std::string& status)
{
    if (status == kStatusConfirmed) return "已拨付";
    if (status == kStatusMade) return "待拨付";
    // Whatever is neither confirmed nor made is shown as cancelled, so a new status needs its own
    // branch here.
    return "已作废";
}

// An institution with nothing to pay gives an empty list, not a refusal. The list may be out of
// date by the time the user acts on it, which is why MakeBatch queries each bill again.
std::vector<TPayableBill> PayableBills(IDataCtl& db, const std::string& orgCode)
{
    const TDataPacket rows = Rows(db, PayableSql("z.BillCode=" + QuotedStr(orgCode)));
    std::vector<TPayableBill> bills;
    for (size_t r = 0; r < rows.RowCount(); ++r)
        bills.push_back(
            {{TextAt(rows, r, 0), TextAt(rows, r, 1)}, TextAt(rows, r, 2), IntAt(rows, r, 3), CentsAt(rows, r, 4)});
    return bills;
}

// Needs the same right as making a batch. MakeBatch copies the account into the batch, so a change
// here affects later batches and leaves existing ones as they are.
void SetBankAccount(IDataCtl& db, const TPayer& payer, const std::string& orgCode, const TBankAccount& account)
{
    RequireRight(payer, kRightMakeBatch, "设置拨付账户");
    CheckText(account.BankName, 100, "开户银行");
    CheckText(account.AccountName, 100, "账户名称");
    CheckText(account.AccountNo, 40, "银行账号");
    InTransaction(db, {}, [&] {
        // An update that matches no row raises no error, so an unknown institution has to be
        // detected beforehand.
        if (Rows(db, "select 1 from p_Ylfwdw where OrgCode=" + QuotedStr(orgCode)).RowCount() == 0)
            throw ERefusal("没有机构" + orgCode + "！");
        db.execSql("update p_Ylfwdw set BankName=" + QuotedStr(account.BankName) +
                   ",BankAccountName=" + QuotedStr(account.AccountName) +
                   ",BankAccountNo=" + QuotedStr(account.AccountNo) + " where OrgCode=" + QuotedStr(orgCode));
        return 0;
    });
}

// Bills that can no longer be paid do not stop the batch: they are returned in LeftOut as
// "code/number" and the rest goes ahead. Only when none is left is the whole request refused.
TMadeBatch MakeBatch(IDataCtl& db, const TPayer& payer, const std::string& orgCode, const std::vector<TBillKey>& bills)
{
    RequireRight(payer, kRightMakeBatch, "拨付");
    if (bills.empty()) throw ERefusal("请选择要拨付的单据！");
    return InTransaction(db, {}, [&] {
        const TDataPacket org = Rows(db, "select OrgName,BankName,BankAccountName,BankAccountNo from p_Ylfwdw where "
                                         "OrgCode=" +
                                             QuotedStr(orgCode));
        if (org.RowCount() == 0) throw ERefusal("没有机构" + orgCode + "！");
        if (TextAt(org, 0, 3).empty()) throw ERefusal(TextAt(org, 0, 0) + "没有银行账户，请先设置拨付账户！");
        TMadeBatch made;
        std::vector<TPayableBill> payable;
        for (const TBillKey& bill : bills) {
            // Stays and amount are read again inside the transaction, so the caller supplies only
            // keys. Demanding both the institution's code and the bill's own code makes a bill of
            // another institution match nothing and end up in LeftOut.
            const TDataPacket rows =
                Rows(db, PayableSql("z.BillCode=" + QuotedStr(orgCode) + " and z.BillCode=" + QuotedStr(bill.BillCode) +
                                    " and z.BillNo=" + SqlWholeNumber(bill.BillNo, "单据号")));
            if (rows.RowCount() == 0)
                made.LeftOut.push_back(BillText(bill));
            else
                payable.push_back({bill, "", IntAt(rows, 0, 3), CentsAt(rows, 0, 4)});
        }
        if (payable.empty()) throw ERefusal("所选单据已不能拨付（未归档、不属于该机构或已在其他批次中）！");
        // The first batch gets number 1. Cancelled batches keep their row, so their numbers still
        // count towards the maximum and are not given out again.
        const TDataPacket next = Rows(db, "select isnull(max(BatchNo),0)+1 from o_CbZyPayBatch");
        made.BatchNo = IntAt(next, 0, 0);
        for (const auto& bill : payable) made.Amount += bill.Amount;
        // Adding doubles leaves tiny remainders, such as 0.1 + 0.2 giving 0.30000000000000004;
        // rounding the sum restores whole cents.
        made.Amount = std::round(made.Amount * 100.0) / 100.0;
        made.Bills = static_cast<int>(payable.size());
        const std::string batch = std::to_string(made.BatchNo);
        // The institution's name and account are stored with the batch as they are now, so it
        // keeps showing the account it was made for.
        db.execSql(
            "insert into o_CbZyPayBatch(BatchNo,OrgCode,OrgName,BankName,BankAccountName,BankAccountNo,BillCount,"
            "Amount,Status,MakerCode,MakeTime) values(" +
            batch + "," + QuotedStr(orgCode) + "," + QuotedStr(TextAt(org, 0, 0)) + "," + QuotedStr(TextAt(org, 0, 1)) +
            "," + QuotedStr(TextAt(org, 0, 2)) + "," + QuotedStr(TextAt(org, 0, 3)) + "," + std::to_string(made.Bills) +
            "," + SqlMoney(made.Amount) + "," + QuotedStr(kStatusMade) + "," + QuotedStr(payer.UserCode) + "," +
            QuotedStr(ReviewTime()) + ")");
        // Each bill's amount is frozen here together with its batch number. From this point
        // PayableSql no longer finds the bill.
        for (const auto& bill : payable)
            db.execSql("insert into o_CbZyPayBill(BillCode,BillNo,BatchNo,Amount) values(" +
                       QuotedStr(bill.Key.BillCode) + "," + SqlWholeNumber(bill.Key.BillNo, "单据号") + "," + batch +
                       "," + SqlMoney(bill.Amount) + ")");
        return made;
    });
}

// Uses a right of its own, separate from the one for making batches. Only a batch still in the
// made status can be confirmed.
void ConfirmBatch(IDataCtl& db, const TPayer& payer, int batchNo)
{
    RequireRight(payer, kRightConfirmBatch, "确认拨付");
    InTransaction(db, {}, [&] {
        if (StatusNow(db, batchNo) != kStatusMade)
            throw ERefusal("第" + std::to_string(batchNo) + "批拨付已确认或已作废，不能再确认！");
        // The condition repeats the made status, so the statement itself cannot overwrite a batch
        // that is already confirmed or cancelled.
        db.execSql("update o_CbZyPayBatch set Status=" + QuotedStr(kStatusConfirmed) +
                   ",ConfirmerCode=" + QuotedStr(payer.UserCode) + ",ConfirmTime=" + QuotedStr(ReviewTime()) +
                   " where BatchNo=" + std::to_string(batchNo) + " and Status=" + QuotedStr(kStatusMade));
        return 0;
    });
}

void CancelBatch(IDataCtl& db, const TPayer& payer, int batchNo)
{
    RequireRight(payer, kRightMakeBatch, "作废拨付");
    InTransaction(db, {}, [&] {
        if (StatusNow(db, batchNo) != kStatusMade)
            throw ERefusal("第" + std::to_string(batchNo) + "批拨付已确认或已作废，不能作废！");
        // Deleting these rows makes the bills payable again. The batch row remains with its count
        // and amount, but BatchBills returns nothing for it afterwards.
        db.execSql("delete from o_CbZyPayBill where BatchNo=" + std::to_string(batchNo));
        db.execSql("update o_CbZyPayBatch set Status=" + QuotedStr(kStatusCancelled) +
                   " where BatchNo=" + std::to_string(batchNo) + " and Status=" + QuotedStr(kStatusMade));
        return 0;
    });
}

// An empty institution code lists the batches of all institutions. Numbers rise with each new
// batch, so descending order puts the newest first.
std::vector<TBatch> Batches(IDataCtl& db, const std::string& orgCode)
{
    const TDataPacket rows =
        Rows(db, kBatchColumns + (orgCode.empty() ? std::string() : "where OrgCode=" + QuotedStr(orgCode)) +
                     " order by BatchNo desc");
    std::vector<TBatch> all;
    for (size_t r = 0; r < rows.RowCount(); ++r) all.push_back(BatchFrom(rows, r));
    return all;
}

TBatch BatchOf(IDataCtl& db, int batchNo)
{
    const TDataPacket rows = Rows(db, kBatchColumns + std::string("where BatchNo=") + std::to_string(batchNo));
    if (rows.RowCount() == 0) throw ERefusal("没有第" + std::to_string(batchNo) + "批拨付！");
    return BatchFrom(rows, 0);
}

std::vector<TPaidBill> BatchBills(IDataCtl& db, int batchNo)
{
    // The amount is the one stored when the batch was made, while the stays are counted afresh.
    // The left join keeps a paid bill in the list, with an empty date, even if it has no row in
    // s_CbZyZdb. An unknown batch number gives an empty list, unlike BatchOf, which refuses it.
    const TDataPacket rows = Rows(
        db, "select p.BillCode,p.BillNo,convert(varchar(10),z.WriteDate,120) as WriteDate,(select count(*) from "
            "s_CbZyBxDj d where d.BillCode=p.BillCode and d.BillNo=p.BillNo) as Stays,p.Amount from o_CbZyPayBill p "
            "left join s_CbZyZdb z on z.BillCode=p.BillCode and z.BillNo=p.BillNo where p.BatchNo=" +
                std::to_string(batchNo) + " order by p.BillCode,p.BillNo");
    std::vector<TPaidBill> bills;
    for (size_t r = 0; r < rows.RowCount(); ++r)
        bills.push_back(
            {{TextAt(rows, r, 0), TextAt(rows, r, 1)}, TextAt(rows, r, 2), IntAt(rows, r, 3), CentsAt(rows, r, 4)});
    return bills;
}

}  // namespace pay
