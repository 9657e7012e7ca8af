// Fee items of a stay in hospital: new lines from the catalogue, corrections, special approvals.
#include <cmath>
#include <cstdint>

#include "common/uWriteScopes.h"
#include "desk/uDesk.h"
#include "desk/uDeskFees.h"
#include "desk/uDeskRead.h"

namespace desk {

namespace {

// The limit itself is still accepted. RecordFeeWithin's refusal text spells out the same number,
// so the two change together.
constexpr double kMostPerLine = 99999;

// The typed text as it goes between the wildcards of a pattern: quotes doubled by QuotedStr,
// the pattern's own characters left out.
std::string PatternText(const std::string& typed)
{
    // Input made only of pattern characters, such as "%", ends up empty, and both searches then
    // return nothing without asking the database; left in, it would match every row.
    std::string text;
    for (char c : Trim(typed))
        if (c != '%' && c != '_' && c != '[' && c != ']') text += c;
    return text;
}

// Expects text already cleaned by PatternText. For "ab" over IllCode, PyCode and IllName it gives:
// where IllCode like 'ab%' or PyCode like 'ab%' or IllName like '%ab%'. The alternatives stand
// without parentheses, so a condition appended with "and" would bind to the last one only.
std::string LikeAnyOf(const std::string& typed, std::initializer_list<const char*> prefixed, const char* contains)
{
    std::string sql = " where";
    for (const char* column : prefixed)
        sql += std::string(sql == " where" ? " " : " or ") + column + " like " + QuotedStr(typed + "%");
    return sql + " or " + contains + " like " + QuotedStr("%" + typed + "%");
}

// Sums the lines afresh instead of adding to the stored totals, so corrections with their negative
// amounts need no special case. It must run after the line is inserted and in the same
// transaction; a stay without lines gets 0.
void UpdateStayTotals(IDataCtl& db, const TRegistrationKey& stay)
{
    const std::string lines = " from o_CbZyBxDjZb " + StayWhere(stay);
    db.execSql(" update o_CbZyBxDj set TotalFee=(select isnull(sum(Fee),0)" + lines +
               "),CanFreeFee=(select isnull(sum(CanFreeFee),0)" + lines + ")" + StayWhere(stay));
}

// The first line of a stay gets 1. Reading the number and inserting the line belong in one
// transaction under the stay's scope, or two desks could take the same number.
int NextFeeNo(IDataCtl& db, const TRegistrationKey& stay)
{
    return static_cast<int>(
               TRows(db, " select isnull(max(FeeNo),0) as FeeNo from o_CbZyBxDjZb " + StayWhere(stay)).Whole("FeeNo")) +
           1;
}

}  // namespace

double AmountOf(double price, double num)
{
    // In ten-thousandths, as the database holds both, so that the product is exact.
    const int64_t product = std::llround(price * 10000) * std::llround(num * 10000);
    // The product counts hundred-millionths, so a cent is 1000000 of them. Integer division cuts
    // towards zero, hence the half cent is added in the direction of the sign: 1.25 x 0.5 is 12500
    // x 5000 = 62500000, plus 500000 makes 63000000, which gives 63 cents; with -0.5 it gives -63.
    const int64_t perCent = 1000000;
    const int64_t cents = (product >= 0 ? product + perCent / 2 : product - perCent / 2) / perCent;
    return static_cast<double>(cents) / 100.0;
}

std::vector<TCatalogueItem> SearchCatalogue(IDataCtl& db, const std::string& typed, int limit)
{
    const std::string text = PatternText(typed);
    if (text.empty()) return {};
    // The order by decides which rows "top" keeps, so a list cut at the limit holds the lowest
    // codes. The left join keeps items whose category is not in p_Fylb.
    TRows rows(db, " select top " + IntToStr(limit) +
                       " a.ItemCode,a.ItemName,a.Gg,a.Unit,a.Price,a.FeeTypeCode,b.FeeTypeName from p_BxXm a left join"
                       " p_Fylb b on b.FeeTypeCode=a.FeeTypeCode" +
                       LikeAnyOf(text, {"a.ItemCode", "a.PyCode"}, "a.ItemName") + " order by a.ItemCode ");
    std::vector<TCatalogueItem> items;
    for (rows->First(); !rows->Eof(); rows->Next())
        items.push_back({rows.Text("ItemCode"), rows.Text("ItemName"), rows.Text("Gg"), rows.Text("Unit"),
                         rows.Text("FeeTypeCode"), rows.Text("FeeTypeName"), rows.Number("Price")});
    return items;
}

std::vector<std::pair<std::string, std::string>> SearchDiseases(IDataCtl& db, const std::string& typed, int limit)
{
    const std::string text = PatternText(typed);
    if (text.empty()) return {};
    TRows rows(db, " select top " + IntToStr(limit) + " IllCode,IllName from p_Jbzd" +
                       LikeAnyOf(text, {"IllCode", "PyCode"}, "IllName") + " order by IllCode ");
    std::vector<std::pair<std::string, std::string>> found;
    for (rows->First(); !rows->Eof(); rows->Next()) found.emplace_back(rows.Text("IllCode"), rows.Text("IllName"));
    return found;
}

std::vector<std::string> StayScopesOf(const TRegistrationKey& stay) { return {OrgScope(stay.OrgCode)}; }

TOpenStay ReadOpenStay(IDataCtl& db, const TRegistrationKey& stay, const char* settledRefusal)
{
    // Null dates are expected to read as empty text, which the tests below rely on. The subquery
    // for CyDate may yield one row at most; WaitForSettlement keeps it so by deleting before it
    // inserts.
    TRows row(db, " select convert(varchar(10),InDate,126) as InDate,convert(varchar(10),OutDate,126) as OutDate,"
                  " JsDate,(select convert(varchar(10),CyDate,126) from o_CbZyCyDj " +
                      StayWhere(stay) + ") as CyDate from o_CbZyBxDj " + StayWhere(stay));
    if (row.Empty()) throw ERefusal("未找到该住院登记，可能已被其他用户删除！");
    // Either date closes the stay. A discharge that only waits in o_CbZyCyDj sets neither, so such
    // a stay still takes fee lines and corrections.
    if (!row.Text("OutDate").empty() || !row.Text("JsDate").empty()) throw ERefusal(settledRefusal);
    TOpenStay open;
    open.InDate = StrToDate(row.Text("InDate"));
    if (!row.Text("CyDate").empty()) open.Discharged = StrToDate(row.Text("CyDate"));
    return open;
}

int RecordFee(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, const TFeeEntry& entry, TDate today)
{
    return InTransaction(db, StayScopesOf(stay), [&] { return RecordFeeWithin(db, clerk, stay, entry, today); });
}

int RecordFeeWithin(IDataCtl& db, const TClerk&, const TRegistrationKey& stay, const TFeeEntry& entry, TDate today)
{
    // Written as a negation so that a NaN quantity is refused too.
    if (!(entry.Num > 0) || entry.Num > kMostPerLine) throw ERefusal("数量应大于0且不超过99999！");
    const TOpenStay open = ReadOpenStay(db, stay, "该住院登记已出院结算，不能再录入费用！");
    // A waiting discharge date replaces today as the last day allowed. Admitted on the 3rd with
    // discharge waiting for the 10th, a stay refuses on the 12th a fee dated the 11th but takes
    // one dated the 10th. This keeps new lines within what CheckDischargeDate demands.
    const TDate last = open.Discharged ? *open.Discharged : today;
    if (entry.YyDate.Days < open.InDate.Days || entry.YyDate.Days > last.Days)
        throw ERefusal("费用日期应在" + DateToStr(open.InDate) + "至" + DateToStr(last) + "之间！");
    // The category is joined twice: b by the full code for the name printed on the line, c by the
    // first two characters for IfBc, so an item in "0102" follows the rule of "01".
    TRows item(
        db, " select a.ItemName,a.Unit,a.Price,a.FeeTypeCode,b.FeeTypeName,c.IfBc from p_BxXm a left join"
            " p_Fylb b on b.FeeTypeCode=a.FeeTypeCode left join p_Fylb c on c.FeeTypeCode=substring(a.FeeTypeCode,1,2)"
            " where a.ItemCode=" +
                QuotedStr(entry.ItemCode));
    if (item.Empty()) throw ERefusal("项目编码" + entry.ItemCode + "不在收费目录中！");
    if (!(item.Number("Price") > 0)) throw ERefusal("项目" + item.Text("ItemName") + "没有单价，不能录入！");
    if (item.Text("FeeTypeCode").empty()) throw ERefusal("项目" + item.Text("ItemName") + "没有费用类别，不能录入！");
    const double fee = AmountOf(item.Number("Price"), entry.Num);
    // Only "2" excludes the line; with another value the whole fee counts as reimbursable. IfPass
    // and CanFreeFee below both follow from this flag.
    const bool reimbursed = item.Text("IfBc") != "2";
    const int feeNo = NextFeeNo(db, stay);
    // Name, unit, price and category are copied into the line, so a later change to the catalogue
    // does not alter what was already recorded.
    db.execSql(
        " insert into o_CbZyBxDjZb(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,ItemCode,ItemName,IfPass,Unit,Price,Num,"
        "Fee,CanFreeFee,FeeTypeCode,FeeTypeName,YyDate,InputDate,KnockOffFee1,KnockOffFee) values(" +
        QuotedStr(stay.OrgCode) + "," + QuotedStr(stay.CoopMedCode) + "," + stay.SqlIDNo() + "," + stay.SqlDiagNo() +
        "," + IntToStr(feeNo) + "," + QuotedStr(entry.ItemCode) + "," + QuotedStr(item.Text("ItemName")) + "," +
        (reimbursed ? "'1'" : "'2'") + "," + QuotedStr(item.Text("Unit")) + "," + FloatToStr(item.Number("Price")) +
        "," + FloatToStr(entry.Num) + "," + SqlMoney(fee) + "," + SqlMoney(reimbursed ? fee : 0) + "," +
        QuotedStr(item.Text("FeeTypeCode")) + "," + QuotedStr(item.Text("FeeTypeName")) + "," +
        QuotedStr(DateToStr(entry.YyDate)) + "," + QuotedStr(DateToStr(today)) + ",0,0)");
    UpdateStayTotals(db, stay);
    return feeNo;
}

int CancelFee(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, int feeNo, TDate today)
{
    return InTransaction(db, StayScopesOf(stay), [&] { return CancelFeeWithin(db, clerk, stay, feeNo, today); });
}

int CancelFeeWithin(IDataCtl& db, const TClerk&, const TRegistrationKey& stay, int feeNo, TDate today)
{
    ReadOpenStay(db, stay, "该住院登记已出院结算，不能再冲销费用！");
    const std::string line = StayWhere(stay) + " and FeeNo=" + IntToStr(feeNo);
    // Cancelled counts the lines that name this one. A line may be corrected once; a second
    // correction would take its amount off the totals twice.
    TRows old(db, " select CancelsFeeNo,(select count(*) from o_CbZyBxDjZb " + StayWhere(stay) +
                      " and CancelsFeeNo=" + IntToStr(feeNo) + ") as Cancelled from o_CbZyBxDjZb " + line);
    if (old.Empty()) throw ERefusal("未找到该费用记录，可能已被其他用户修改！");
    if (!old.Text("CancelsFeeNo").empty()) throw ERefusal("冲销记录不能再冲销！");
    if (old.Whole("Cancelled") > 0) throw ERefusal("该费用已经冲销！");
    const int newNo = NextFeeNo(db, stay);
    db.execSql(" insert into o_CbZyBxDjZb(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,ItemCode,ItemName,IfPass,Unit,Price,"
               "Num,Fee,CanFreeFee,FeeTypeCode,FeeTypeName,YyDate,InputDate,KnockOffFee1,KnockOffFee,CancelsFeeNo)"
               " select OrgCode,CoopMedCode,IDNo,DiagNo," +
               IntToStr(newNo) +
               ",ItemCode,ItemName,IfPass,Unit,Price,-Num,-Fee,-CanFreeFee,FeeTypeCode,FeeTypeName,YyDate," +
               QuotedStr(DateToStr(today)) + ",0,0," + IntToStr(feeNo) + " from o_CbZyBxDjZb " + line);
    UpdateStayTotals(db, stay);
    return newNo;
}

void RequestApproval(IDataCtl& db, const TRegistrationKey& stay, const std::string& itemCode)
{
    // InTransaction keeps the body's result in a variable, so the body has to return a value even
    // where there is none to report.
    InTransaction(db, StayScopesOf(stay), [&] {
        RequestApprovalWithin(db, stay, itemCode);
        return true;
    });
}

void RequestApprovalWithin(IDataCtl& db, const TRegistrationKey& stay, const std::string& itemCode)
{
    ReadOpenStay(db, stay, "该住院登记已出院结算，不能再申请特批！");
    if (TRows(db, " select FeeNo from o_CbZyBxDjZb " + StayWhere(stay) + " and ItemCode=" + QuotedStr(itemCode))
            .Empty())
        throw ERefusal("该住院登记没有项目" + itemCode + "的费用！");
    // Only these two statuses block a request. A row with another status does not, and asking
    // again then adds a further row beside it.
    TRows asked(db, " select Status from o_CbZyBxTpb " + StayWhere(stay) + " and ItemCode=" + QuotedStr(itemCode) +
                        " and Status in ('1','3')");
    if (!asked.Empty())
        throw ERefusal(asked.Text("Status") == "3" ? "该项目已经特批！" : "该项目已申请特批，等待审核！");
    db.execSql(" insert into o_CbZyBxTpb(OrgCode,CoopMedCode,IDNo,DiagNo,ItemCode,Status) values(" +
               QuotedStr(stay.OrgCode) + "," + QuotedStr(stay.CoopMedCode) + "," + stay.SqlIDNo() + "," +
               stay.SqlDiagNo() + "," + QuotedStr(itemCode) + ",'1')");
}

}  // namespace desk
