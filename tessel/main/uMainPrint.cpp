/*
 * Prints for the focused row of a list, and does nothing when no row is focused. The settlement
 * sheet goes to a shared routine and the fee list to a modal dialog given the stay's key and
 * dates, while the approval form is put together here. That form depends on order: the fee
 * interface answers first, its text goes into the settlement statement, and the report is shown
 * once the datasets are filled. The table prefix derived from the type picks the family of tables
 * the form reads.
 */
#include "main/uMainPrint.h"

#include "common/Codes.h"
#include "common/Query.h"
#include "common/uGridFill.h"
#include "common/uModalDialog.h"
#include "dialogs/uPrint.h"
#include "main/uMain.h"
#include "module/MHospTessel.h"
#include "platform/Forms.h"
#include "platform/RMReport.h"
#include "platform/SysUtils.h"

namespace {

std::string KeyWhere(const TRegistrationKey& key, const TKeyBlanks& blanks = {})
{
    return " where " + KeyCondition(key, blanks);
}

// Both registration tables of the member, the current stay included.
std::string MemberSum(const std::string& prefix, const char* column, const char* alias)
{
    // The subquery correlates with the row of the statement it is placed in, which must therefore
    // select from this same table without an alias. Matching on CoopMedCode and IDNo but not on
    // DiagNo takes in the member's other stays too. "union all" keeps equal halves apart: 100 from
    // one table and 100 from the other give 200, where "union" would give 100. A table without
    // rows for the member yields null, which the outer sum skips.
    const std::string table = prefix + "_CbZyJsb";
    const std::string sameMember =
        "        where a.CoopMedCode=" + table + ".CoopMedCode and a.IDNo=" + table + ".IDNo ";
    return std::string(" (select sum(") + column + ") " + "  from (select sum(" + column + ") " + column +
           " from o_CbZyBxDj a " + sameMember + "        union all " + "        select sum(" + column +
           ") from s_CbZyBxDj a " + sameMember + ") a)" + alias;
}

// What the last review that passed the stay struck off its reimbursable fees, and what they come
// to after it (the second review's amounts start from the first's); empty before a review.
std::string ReviewedColumns(const std::string& prefix, const TRegistrationKey& key)
{
    const std::string stay = " from " + prefix + "_CbZyBxDj " + KeyWhere(key);
    // CheckerCode is tested first, so the second review wins. With CanFreeFee 1000, CheckOneFee
    // 900 and CheckFee 850, the columns read 150 and 850 once CheckerCode is set, but 100 and 900
    // while only CheckerCode1 is.
    return " (select case when CheckerCode is not null then CanFreeFee-CheckFee when CheckerCode1 is not null then"
           " CanFreeFee-CheckOneFee end" +
           stay +
           ") as StruckOffFee,"
           " (select case when CheckerCode is not null then CheckFee when CheckerCode1 is not null then CheckOneFee"
           " end" +
           stay + ") as CheckedFee ";
}

}  // namespace

std::string ApprovalSettlementSql(const std::string& prefix, const TRegistrationKey& key, const std::string& limitDef,
                                  const std::string& expressionsName, const std::string& printInfo)
{
    return " select CoopMedCode,PatientName,HouseHolder,Sex,convert(varchar(10),BirthDay,126) as BirthDay,"
           "  RelationName,Address,HospitalName,InHosCount,convert(varchar(10),InDate,126) as InDate,"
           "  convert(varchar(10),OutDate,126) as OutDate,DayCount,PatientNo," +
           QuotedStr(limitDef) + " as LimitDef," + " IllName,Fee,CanFreeFee,FreeFee,MzFee,HosFee," +
           QuotedStr(expressionsName) + " as ExpressionsName," + QuotedStr(printInfo) + " as PrintInfo," +
           MemberSum(prefix, "TotalFee", " TSumTotalFee,") + MemberSum(prefix, "FreeFee", " as TSumFree ") + "," +
           ReviewedColumns(prefix, key) + " from " + prefix + "_CbZyJsb " + KeyWhere(key);
}

void TMainPrinting::CheckFeeProcedure()
{
    TClientDataSet found(nullptr);
    found.SetData(
        DataCtl->OpenSql(std::string(" select name from SysObjects where name ='") + codes::kFeeProcedure + "' "));
    FFeeProcState = found.RecordCount() > 0 ? 1 : 2;
}

// ---- discharge settlement sheet

void TMainPrinting::PrintSettlementSheet(TdxTreeList* list, int type)
{
    const TdxTreeListNode* node = list->FocusedNode();
    // The leading :: reaches the free function; without it the name would find this method, which
    // takes two arguments.
    if (node) ::PrintSettlementSheet(UI, RegistrationKeyOf(list, node), type, FLogin.ConnStyle);
}

// ---- compensation approval form

void TMainPrinting::PrintApprovalForm(TdxTreeList* list, int type)
{
    const TdxTreeListNode* node = list->FocusedNode();
    if (!node) return;
    UI.RMReport2->LoadFromFile(ReportTemplatePath("住院审批表.rmf"));
    const std::string prefix = FamilyPrefix(type);
    const TRegistrationKey key = RegistrationKeyOf(list, node);
    const std::string limitDef = codes::LimitDefWords(node->Strings(ColumnIndex(list, "LimitDef")));
    const std::string expressionsId = node->Strings(ColumnIndex(list, "ExpressionsID"));
    TClientDataSet expressions(nullptr);
    expressions.SetData(
        DataCtl->OpenSql(" select ExpressionsName from p_ZyBxGs where ExpressionsId = " + QuotedStr(expressionsId)));
    const std::string expressionsName = expressions.FieldByName("ExpressionsName").AsString();
    // Must run before the settlement statement is built, because it renews FPrintInfo, which that
    // statement embeds as PrintInfo; called later, the form would carry the text of an earlier
    // call.
    if (!GetFreeFee(key, type)) return;
    OpenQueryInto(UI.CDSPrint, ApprovalSettlementSql(prefix, key, limitDef, expressionsName, FPrintInfo));
    if (!HasSettlement(UI, "审批表")) return;
    OpenSettledFees(UI, prefix, key);
    // Only two-character codes are read: "01" is kept, "0101" is not. The length function follows
    // the database, Len for ConnStyle 1 and Length otherwise.
    OpenQueryInto(
        UI.CDSTmp,
        FLogin.ConnStyle == 1
            ? " select FeeTypeCode,FeeTypeName from p_Fylb where Len(FeeTypeCode)=2 order by FeeTypeCode "
            : " select FeeTypeCode,FeeTypeName from p_Fylb where Length(FeeTypeCode)=2 order by FeeTypeCode ");
    UI.RMReport2->ShowReport();
}

// ---- fee list

void TMainPrinting::PrintFeeList(TdxTreeList* list, int type)
{
    const TdxTreeListNode* node = list->FocusedNode();
    if (!node) return;
    const TRegistrationKey key = RegistrationKeyOf(list, node);
    const std::string inDate = node->Strings(ColumnIndex(list, "InDate"));
    const std::string outDate = node->Strings(ColumnIndex(list, "OutDate"));
    ShowDialogModal(frmPrint, [&](TfrmPrint& dialog) {
        dialog.InOrgCode = key.OrgCode;
        dialog.InCoopMedCode = key.CoopMedCode;
        dialog.InIDNo = key.IDNo;
        dialog.InDiagNo = key.DiagNo;
        dialog.dtpBegDate->SetDate(StrToDate(inDate));
        dialog.dtpEndDate->SetDate(StrToDate(outDate));
        dialog.InType = type;
    });
}
