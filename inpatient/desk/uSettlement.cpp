// Discharge and settlement, and cancelling a settlement while no bill holds the stay.
#include <algorithm>
#include <map>

#include "common/uWriteScopes.h"
#include "compensation/Compensation.h"
#include "desk/uDesk.h"
#include "desk/uDeskFees.h"
#include "desk/uDeskRead.h"

namespace desk {

namespace {

constexpr const char* kSettledAlready = "该住院登记已出院结算！";

// The discharge date against the stay and its lines.
void CheckDischargeDate(IDataCtl& db, const TRegistrationKey& stay, const TOpenStay& open, TDate outDate, TDate today)
{
    if (outDate.Days < open.InDate.Days) throw ERefusal("出院日期不能早于入院日期" + DateToStr(open.InDate) + "！");
    if (outDate.Days > today.Days) throw ERefusal("出院日期不能晚于今天！");
    // max() gives one row even for a stay without lines. Its null date does not parse, so such a
    // stay passes; a line dated on the discharge day passes as well.
    TRows last(db, " select convert(varchar(10),max(YyDate),126) as YyDate from o_CbZyBxDjZb " + StayWhere(stay));
    TDate lastUse;
    if (TryStrToDate(last.Text("YyDate"), lastUse) && lastUse.Days > outDate.Days)
        throw ERefusal("有费用日期（" + last.Text("YyDate") + "）晚于出院日期，请先核对费用！");
}

void WaitForSettlement(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, TDate outDate)
{
    // Deleting first lets a clerk register a different date later and leaves one waiting row per
    // stay, which the subquery in ReadOpenStay depends on.
    db.execSql(" delete from o_CbZyCyDj " + StayWhere(stay));
    db.execSql(" insert into o_CbZyCyDj(OrgCode,CoopMedCode,IDNo,DiagNo,CyDate,UserCode,EventTime) values(" +
               QuotedStr(stay.OrgCode) + "," + QuotedStr(stay.CoopMedCode) + "," + stay.SqlIDNo() + "," +
               stay.SqlDiagNo() + "," + QuotedStr(DateToStr(outDate)) + "," + QuotedStr(clerk.UserCode) + "," +
               QuotedStr(DateToStr(Date())) + ")");
}

// "0102" becomes "01"; a code shorter than two characters stays whole. RecordFeeWithin takes the
// same two characters in SQL to find the reimbursement rule.
std::string TopCategory(const std::string& feeTypeCode) { return feeTypeCode.substr(0, 2); }

// The settlement row as the printed sheet reads it, its amounts still to come.
void InsertSettlement(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, TDate outDate, int days)
{
    // WriteAmounts updates this row afterwards, so it has to exist by then. The left join still
    // yields a row when the member is not in the register, and max(h.Address) keeps the subquery
    // to one value if a card has several householders. The key needs the alias because both joined
    // tables have CoopMedCode and IDNo.
    db.execSql(" insert into o_CbZyJsb(OrgCode,CoopMedCode,IDNo,DiagNo,HospitalName,HouseHolder,PatientName,Sex,"
               "BirthDay,RelationName,Address,InDate,OutDate,DayCount,PatientNo,IllName,InHosCount,Fee,CanFreeFee,"
               "FreeFee,MzFee,HosFee) select a.OrgCode,a.CoopMedCode,a.IDNo,a.DiagNo," +
               QuotedStr(clerk.OrgName) +
               ",a.HouseHolder,a.PatientName,a.Sex,m.BirthDay,m.RelationName,(select max(h.Address) from p_CbNhGrXx h"
               " where h.CoopMedCode=a.CoopMedCode and h.isHouseHolder='1'),a.InDate," +
               QuotedStr(DateToStr(outDate)) + "," + IntToStr(days) +
               ",a.PatientNo,a.IllName,a.InHosCount,0,0,0,0,0 from o_CbZyBxDj a left join"
               " p_CbNhGrXx m on m.CoopMedCode=a.CoopMedCode and m.IDNo=a.IDNo where " +
               KeyCondition(stay, {.Alias = "a.", .BeforeIDNo = " and "}));
}

void WriteAmounts(IDataCtl& db, const TRegistrationKey& stay, const compensation::Reckoning& r, const TStaySums& sums,
                  TDate outDate, int days, TDate today)
{
    // Several categories of the reckoning can share a top-level one: "0101" with 30.00 and "0102"
    // with 20.00 become a single row "01" with 50.00.
    std::map<std::string, compensation::CategoryAmounts> byTop;
    for (const auto& c : r.Categories) {
        auto& top = byTop[TopCategory(c.FeeTypeCode)];
        top.Fee += c.Fee;
        top.Reimbursable += c.Reimbursable;
        top.Free += c.Free;
    }
    for (const auto& [code, c] : byTop)
        db.execSql(
            " insert into o_CbZyJsMxb(OrgCode,CoopMedCode,IDNo,DiagNo,FeeTypeCode,Fee,CanFreeFee,FreeFee) values(" +
            QuotedStr(stay.OrgCode) + "," + QuotedStr(stay.CoopMedCode) + "," + stay.SqlIDNo() + "," +
            stay.SqlDiagNo() + "," + QuotedStr(code) + "," + SqlMoney(c.Fee) + "," + SqlMoney(c.Reimbursable) + "," +
            SqlMoney(c.Free) + ")");
    db.execSql(" update o_CbZyJsb set Fee=" + SqlMoney(r.Fee) + ",CanFreeFee=" + SqlMoney(r.Reimbursable) +
               ",FreeFee=" + SqlMoney(r.Amount) + ",HosFee=" + SqlMoney(r.Fee) + StayWhere(stay));
    // Setting OutDate and JsDate is what closes the stay: from here on ReadOpenStay refuses it.
    // The totals come from the lines just compared with what the clerk saw, the compensation from
    // the reckoning.
    db.execSql(" update o_CbZyBxDj set OutDate=" + QuotedStr(DateToStr(outDate)) + ",DayCount=" + IntToStr(days) +
               ",JsDate=" + QuotedStr(DateToStr(today)) + ",TotalFee=" + SqlMoney(sums.Fee) +
               ",CanFreeFee=" + SqlMoney(sums.CanFreeFee) + ",FreeFee=" + SqlMoney(r.Amount) + StayWhere(stay));
    db.execSql(" delete from o_CbZyCyDj " + StayWhere(stay));
}

}  // namespace

TStaySums ReadStaySums(IDataCtl& db, const TRegistrationKey& stay)
{
    TRows sums(db, " select count(*) as Lines,isnull(sum(Fee),0) as Fee,isnull(sum(CanFreeFee),0) as CanFreeFee"
                   " from o_CbZyBxDjZb " +
                       StayWhere(stay));
    // Rounding to the cent lets Settle compare these sums with ==, as equal amounts then give the
    // same double. Lines matters beside the sums: a fee of 25.00 recorded and corrected meanwhile
    // leaves both sums as they were but adds two lines.
    return {static_cast<int>(sums.Whole("Lines")), Cents(sums.Number("Fee")), Cents(sums.Number("CanFreeFee"))};
}

void RegisterDischarge(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, TDate outDate, TDate today)
{
    InTransaction(db, StayScopesOf(stay), [&] {
        RegisterDischargeWithin(db, clerk, stay, outDate, today);
        return true;
    });
}

void RegisterDischargeWithin(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, TDate outDate,
                             TDate today)
{
    // An already waiting discharge does not count as settled, so registering again simply replaces
    // the date.
    const TOpenStay open = ReadOpenStay(db, stay, kSettledAlready);
    CheckDischargeDate(db, stay, open, outDate, today);
    WaitForSettlement(db, clerk, stay, outDate);
}

std::vector<std::string> SettlementScopes(const TRegistrationKey& stay)
{
    return {OrgScope(stay.OrgCode), MemberScope(stay.CoopMedCode, stay.IDNo)};
}

TSettlement Settle(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, TDate outDate,
                   const TStaySums& shown, TDate today)
{
    return InTransaction(db, SettlementScopes(stay),
                         [&] { return SettleWithin(db, clerk, stay, outDate, shown, today); });
}

TSettlement SettleWithin(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, TDate outDate,
                         const TStaySums& shown, TDate today)
{
    const TOpenStay open = ReadOpenStay(db, stay, kSettledAlready);
    CheckDischargeDate(db, stay, open, outDate, today);
    const TStaySums sums = ReadStaySums(db, stay);
    // Compared inside the transaction, so the lines reckoned below are the ones the clerk
    // confirmed.
    if (!(sums == shown)) throw ERefusal("该病人的费用已被其他用户修改，请重新核对后再结算！");
    // Counts nights, but at least one day: from the 3rd to the 10th is 7, and discharge on the day
    // of admission is 1.
    const int days = std::max(1, outDate.Days - open.InDate.Days);
    InsertSettlement(db, clerk, stay, outDate, days);
    compensation::Reckoning reckoning;
    // The reckoning reads through the same DataCtl and so within this transaction. Its refusal is
    // turned into the desk's own type, which callers of the desk expect. The settlement row is
    // already inserted by then, so a caller holding the transaction must roll back when this
    // throws.
    try {
        reckoning = compensation::ReckonStay([&](const std::string& sql) { return db.OpenSql(sql); },
                                             {stay.OrgCode, stay.CoopMedCode, stay.IDNo, stay.DiagNo}, "o",
                                             compensation::EarlierStays::AllOthers);
    } catch (const compensation::ERefusal& refusal) {
        throw ERefusal(std::string("不能结算：") + refusal.what());
    }
    WriteAmounts(db, stay, reckoning, sums, outDate, days, today);
    return {reckoning.Fee, reckoning.Reimbursable, reckoning.Amount, days};
}

void CancelSettlement(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay)
{
    // The member's scope is held as well because the check for a new stay looks at every
    // institution.
    InTransaction(db, SettlementScopes(stay), [&] {
        CancelSettlementWithin(db, clerk, stay);
        return true;
    });
}

void CancelSettlementWithin(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay)
{
    TRows row(db, " select convert(varchar(10),OutDate,126) as OutDate,JsDate,BillCode,BillNo from o_CbZyBxDj " +
                      StayWhere(stay));
    if (row.Empty()) throw ERefusal("未找到该住院登记，可能已被其他用户删除或归档！");
    if (!row.Text("BillNo").empty())
        throw ERefusal("该住院登记已制单（单据" + row.Text("BillCode") + "/" + row.Text("BillNo") +
                       "），不能取消结算！");
    if (row.Text("JsDate").empty()) throw ERefusal("该住院登记尚未结算，不能取消结算！");
    // This stay is not found here, since its own OutDate is still set; the query therefore has to
    // run before the update below clears it.
    TRows open(db, " select HospitalName from o_CbZyBxDj where CoopMedCode=" + QuotedStr(stay.CoopMedCode) +
                       " and IDNo=" + stay.SqlIDNo() + " and OutDate is null");
    if (!open.Empty()) throw ERefusal("该病人已在" + open.Text("HospitalName") + "再次住院，不能取消结算！");
    // Taken before the update sets OutDate to null, because WaitForSettlement needs it to put the
    // stay back among the discharged ones.
    const TDate outDate = StrToDate(row.Text("OutDate"));
    db.execSql(" delete from o_CbZyJsMxb " + StayWhere(stay));
    db.execSql(" delete from o_CbZyJsb " + StayWhere(stay));
    // TotalFee and CanFreeFee stay, as the fee lines do not change; only what the settlement added
    // is cleared. With both dates null, ReadOpenStay accepts the stay again.
    db.execSql(" update o_CbZyBxDj set OutDate=null,DayCount=null,JsDate=null,FreeFee=null" + StayWhere(stay));
    WaitForSettlement(db, clerk, stay, outDate);
}

}  // namespace desk
