// The statements of the two bill tabs, and the sums they show of a bill.
#include "main/uBillTab.h"

#include <cmath>

#include "common/Codes.h"
#include "platform/SysUtils.h"

namespace {

// The leading blanks are needed: callers append this directly to text such as "KnockOffFee=0",
// which ends without one.
std::string KeyWhere(const TRegistrationKey& key, const TBillTabSql& sql)
{
    return "  where " + KeyCondition(key, sql.KeyBlanks);
}

// A registration without an amount has an empty money text; it adds nothing.
int64_t CentsOfText(const std::string& text)
{
    // Str(x,15,2) pads on the left, so the text is trimmed first. Rounding matters because 19.99 *
    // 100 is 1998.9999999999998 in a double: cutting it off would give 1998 cents, llround gives
    // 1999.
    const std::string trimmed = Trim(text);
    return trimmed.empty() ? 0 : std::llround(StrToFloat(trimmed) * 100);
}

}  // namespace

// A const object at namespace scope is local to its source file by default; the extern declaration
// in the header makes this one visible to others. The members must follow the order of the struct,
// as designated initializers require.
const TBillTabSql kSubmitTabSql{
    .Status = codes::kStatusMade,
    .TreeBills = "o_CbZyZdb",
    .ListRegistrations = "o_CbZyBxDj",
    .BeforeExpenseName = " ",
    .CancelRegistrations = "o_cbzybxdj",
    .CancelBills = "o_cbzyzdb",
    .CancelOneQuestion = "您确认对当前记录进行取消制单操作吗？",
    .UnlinkOneHead = " update o_CbZyBxDj  set BillCode = null,BillNo = null,",
    .KeyBlanks = {.BeforeCoopMedCode = "   and ", .IDNoColumn = "IDNO", .DiagNoEquals = " ="},
    .EmptiedBillNoGlue = "   and BillNo=",
    .QuoteEmptiedBillNo = true,
    .InterfaceColumn = "InterfaceIn",
};

// KeyBlanks sets one member only; the rest keep the defaults of TKeyBlanks.
const TBillTabSql kReturnedTabSql{
    .Status = codes::kStatusReturned,
    .TreeBills = "o_cbzyzdb",
    .ListRegistrations = "o_cbzybxdj",
    .BeforeExpenseName = "  ",
    .CancelRegistrations = "o_CbZyBxDj",
    .CancelBills = "o_CbZyZdb",
    .CancelOneQuestion = "确认对当前记录进行取消制单操作吗？",
    .UnlinkOneHead = " update o_CbZyBxDj set BillCode=null,BillNo=null,",
    .KeyBlanks = {.BeforeCoopMedCode = "   and "},
    .EmptiedBillNoGlue = " and BillNo=",
    .QuoteEmptiedBillNo = false,
    .InterfaceColumn = "InterferIn",
};

std::string BillTreeSql(const TBillTabSql& sql, const std::string& orgCode)
{
    // Lists the bills of one status whose BillCode equals the organisation code, the highest
    // BillNo first. The status goes between the quotes as it is, so it must not contain a quote
    // itself.
    return std::string(" select BillCode,BillName,BillNo, convert(varchar(10),WriteDate,126) as WriteDate,"
                       " Fee,CanFreeFee  from ") +
           sql.TreeBills + "  where CheckStatus='" + sql.Status + "'    and BillCode=" + QuotedStr(orgCode) +
           " order by BillCode,BillNo desc ";
}

std::string BillListSql(const TBillTabSql& sql, const TBillKey& bill)
{
    return std::string(" select OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,"
                       "Sex, cast(Age as varchar(100))+AgeUnit as Age,InDate,DayCount,OutDate,PatientNo,IllCode,"
                       "IllName, Str(TotalFee,15,2) as TotalFee,Str(CanFreeFee,15,2) as CanFreeFee,"
                       " Str(FreeFee,15,2) as FreeFee,DoctorName,CheckOneFee,Checkone,InterfaceIn,AreaCode,"
                       " (case when CheckerCode1 is null then '2' else '1' end) as isCheck,InputerCode,"
                       "InputerName,") +
           sql.BeforeExpenseName +
           "(case ExpenseKind when '21' then '普通住院' when '22' then '单病种住院'     when '23' then"
           " '正常分娩住院' when '29' then '其他住院' when '90' then '其他' end) as ExpenseName from " +
           sql.ListRegistrations + "  where BillCode=" + QuotedStr(bill.BillCode) + " and BillNo=" + bill.SqlBillNo() +
           " order by OutDate ";
}

std::string BillWriteDateSql(const TBillKey& bill)
{
    // The date is cut to the same 10 characters as in BillTreeSql, so the two texts can be
    // compared directly.
    return " select convert(varchar(10),WriteDate,126) as WriteDate from o_CbZyZdb  where BillCode=" +
           QuotedStr(bill.BillCode) + "   and BillNo=" + bill.SqlBillNo();
}

std::string BillAmountsSql(const TBillKey& bill)
{
    return " select Str(TotalFee,15,2) as TotalFee,Str(CanFreeFee,15,2) as CanFreeFee from o_CbZyBxDj  where BillCode=" +
           QuotedStr(bill.BillCode) + " and BillNo=" + bill.SqlBillNo();
}

TShownBill SumsOfListRows(TClientDataSet* rows, const std::string& writeDate)
{
    // The sums start at 0 from the struct's defaults, so a bill without rows gives a count of 0
    // and two zero sums.
    TShownBill shown{.WriteDate = writeDate, .Count = rows->RecordCount()};
    const int totalField = rows->FieldIndex("TotalFee");
    const int canFreeField = rows->FieldIndex("CanFreeFee");
    // The loop moves the dataset's cursor and leaves it at the end; a caller that needs a current
    // row has to position it again. Adding whole cents keeps the sums exact, so == on two results
    // is reliable.
    for (rows->First(); !rows->Eof(); rows->Next()) {
        shown.TotalCents += CentsOfText(rows->Fields(totalField).AsString());
        shown.CanFeeCents += CentsOfText(rows->Fields(canFreeField).AsString());
    }
    return shown;
}

std::string UnlinkBillSql(const TBillTabSql& sql, const TBillKey& bill)
{
    // Clears only the two link columns. Afterwards these registrations can no longer be found by
    // the bill's key.
    return std::string(" update ") + sql.CancelRegistrations +
           " set BillCode = null,BillNo = null  where BillCode=" + QuotedStr(bill.BillCode) +
           " and BillNo=" + bill.SqlBillNo();
}

std::string DeleteBillSql(const TBillTabSql& sql, const TBillKey& bill)
{
    return std::string(" delete from ") + sql.CancelBills + "  where BillCode=" + QuotedStr(bill.BillCode) +
           "   and BillNo=" + bill.SqlBillNo();
}

std::string UnlinkOneSql(const TBillTabSql& sql, const TRegistrationKey& key)
{
    // UnlinkOneHead ends with a comma, so this text continues its set list. Along with the link it
    // resets both groups of check fields: the fees to 0, the others to null. The bill's key has to
    // be known beforehand if it is still needed, as the row no longer holds it.
    return sql.UnlinkOneHead +
           std::string("     CheckerCode1=null,CheckerName1=null,CheckOneFee=0,CheckDate1=null,Checkone=null,"
                       "     CheckerCode=null,CheckerName=null,CheckFee=0,CheckDate=null,CheckRemark=null") +
           KeyWhere(key, sql);
}

std::string ClearKnockOffSql(const TBillTabSql& sql, const TRegistrationKey& key)
{
    // isnull counts null as 0, so only rows with a real amount in one of the two columns are
    // updated; a row with null and 0 stays as it is.
    return " update o_CbZyBxDjZb  set KnockOffFee1=0,KnockOffFee=0" + KeyWhere(key, sql) +
           "   and (isnull(KnockOffFee1,0) <> 0 or isnull(KnockOffFee,0) <> 0) ";
}

std::string DeleteEmptiedBillSql(const TBillTabSql& sql, const TBillKey& bill)
{
    // With a number text of 12, the condition ends in BillNo='12' when quoted and in BillNo=12
    // otherwise. The statement does not test whether registrations remain on the bill; the caller
    // has to know that it is empty.
    const std::string billNo = sql.QuoteEmptiedBillNo ? QuotedStr(bill.SqlBillNo()) : bill.SqlBillNo();
    return " delete from o_CbZyZdb  where BillCode=" + QuotedStr(bill.BillCode) + sql.EmptiedBillNoGlue + billNo;
}

std::vector<TColumnField> BillListFields(const TBillTabSql& sql)
{
    return {
        {"CoopMedCode", "CoopMedCode"},
        {"IDNo", "IDNo"},
        {"PatientName", "PatientName"},
        {"HouseHolder", "HouseHolder"},
        {"Sex", "Sex"},
        {"Age", "Age"},
        {"ExpKind", "ExpenseName"},
        {"InDate", "InDate"},
        {"IllCode", "IllCode"},
        {"IllName", "IllName"},
        {"TotalFee", "TotalFee"},
        {"CanFreeFee", "CanFreeFee"},
        {"FreeFee", "FreeFee"},
        {"DoctName", "DoctorName"},
        {"InputerCode", "InputerCode"},
        {"InputerName", "InputerName"},
        {"HospitalCode", "HospitalCode"},
        {"HospitalName", "HospitalName"},
        {sql.InterfaceColumn, "InterfaceIn"},
        {"AreaCode", "AreaCode"},
        {"OutDate", "OutDate"},
        {"DayCount", "DayCount"},
        {"PatientNo", "PatientNo"},
        {"DiagNo", "DiagNo"},
        {"OrgCode", "OrgCode"},
    };
}

std::string BillStatusUnlessSql(const TBillKey& bill, const std::string& allowed)
{
    return " select CheckStatus from o_CbZyZdb  where BillCode=" + QuotedStr(bill.BillCode) +
           "   and BillNo=" + bill.SqlBillNo() + "   and CheckStatus not in (" + allowed + ") ";
}

std::string SubmitBillSql(const TBillKey& bill)
{
    return " update o_cbzyzdb    set CheckStatus='2'  where BillCode=" + QuotedStr(bill.BillCode) +
           "   and BillNo=" + bill.SqlBillNo();
}

std::string BillStayOrgsSql(const TBillTabSql& sql, const TBillKey& bill)
{
    return std::string(" select distinct OrgCode from ") + sql.CancelRegistrations +
           " where BillCode=" + QuotedStr(bill.BillCode) + " and BillNo=" + bill.SqlBillNo();
}

std::string BillStayCountSql(const TBillKey& bill)
{
    return " select count(*) as Cnt from o_CbZyBxDj  where BillCode=" + QuotedStr(bill.BillCode) +
           " and BillNo=" + bill.SqlBillNo();
}

std::string StayOnBillCountSql(const TRegistrationKey& key, const TBillKey& bill)
{
    return " select count(*) as Cnt from o_CbZyBxDj  where " + TSelectionCondition::Term(key) +
           " and BillCode=" + QuotedStr(bill.BillCode) + " and BillNo=" + bill.SqlBillNo();
}
