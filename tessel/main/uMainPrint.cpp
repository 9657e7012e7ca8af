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

constexpr const char* kSettlementTemplate = "Module/结算单.rmf";
constexpr const char* kApprovalTemplate = "Module/住院审批表.rmf";
constexpr const char* kOrdinaryHousehold = "一般农户";

std::string TemplatePath(const char* relative) { return Application->ExeFolder() + relative; }

// "o" for the working tables (Type 1), "s" for the archive.
std::string TablePrefix(int type) { return type == 1 ? "o" : "s"; }

std::string KeyWhere(const TRegistrationKey& key, const TKeyBlanks& blanks = {})
{
    return " where " + KeyCondition(key, blanks);
}

// The stay's own settlement date, which a reprint must show rather than the day of printing.
std::string SettlementDateColumn(const std::string& prefix, const TRegistrationKey& key)
{
    return " (select convert(varchar(10),JsDate,126) from " + prefix + "_CbZyBxDj " + KeyWhere(key) +
           ") as JsDate ";
}

// Both registration tables of the member, the current stay included.
std::string MemberSum(const std::string& prefix, const char* column, const char* alias)
{
    const std::string table = prefix + "_CbZyJsb";
    const std::string sameMember = "        where a.CoopMedCode=" + table + ".CoopMedCode and a.IDNo=" + table + ".IDNo ";
    return std::string(" (select sum(") + column + ") " + "  from (select sum(" + column + ") " + column +
           " from o_CbZyBxDj a " + sameMember + "        union all " + "        select sum(" + column +
           ") from s_CbZyBxDj a " + sameMember + ") a)" + alias;
}

// What the last review that passed the stay struck off its reimbursable fees, and what they come
// to after it (the second review's amounts start from the first's); empty before a review.
std::string ReviewedColumns(const std::string& prefix, const TRegistrationKey& key)
{
    const std::string stay = " from " + prefix + "_CbZyBxDj " + KeyWhere(key);
    return " (select case when CheckerCode is not null then CanFreeFee-CheckFee when CheckerCode1 is not null then"
           " CanFreeFee-CheckOneFee end" + stay + ") as StruckOffFee,"
           " (select case when CheckerCode is not null then CheckFee when CheckerCode1 is not null then CheckOneFee"
           " end" + stay + ") as CheckedFee ";
}

}  // namespace

std::string SettlementSheetSql(const std::string& prefix, const TRegistrationKey& key, const std::string& homeProperty)
{
    return " select CoopMedCode,HospitalName,HouseHolder,PatientName,Sex,convert(varchar(10),BirthDay,126) as BirthDay,"
           " RelationName,Address,convert(varchar(10),InDate,126) as InDate,convert(varchar(10),OutDate,126) as OutDate,"
           " DayCount,PatientNo,IllName,InHosCount,Fee,CanFreeFee,FreeFee,MzFee,HosFee," +
           QuotedStr(homeProperty) + " as HomeProperty," + SettlementDateColumn(prefix, key) + " from " + prefix +
           "_CbZyJsb " + KeyWhere(key);
}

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

void TMainPrinting::Bind()
{
    UI.RMReport2->OnGetValue = [this](const std::string& n, Variant& v) { RMReport2GetValue(n, v); };
}

void TMainPrinting::CheckFeeProcedure()
{
    TClientDataSet found(nullptr);
    found.SetData(DataCtl->OpenSql(std::string(" select name from SysObjects where name ='") + codes::kFeeProcedure +
                                   "' "));
    FFeeProcState = found.RecordCount() > 0 ? 1 : 2;
}

// ---- discharge settlement sheet

void TMainPrinting::PrintSettlementSheet(TdxTreeList* list, int type)
{
    const TdxTreeListNode* node = list->FocusedNode();
    if (!node) return;
    const TRegistrationKey key = RegistrationKeyOf(list, node);
    UI.RMReport2->LoadFromFile(TemplatePath(kSettlementTemplate));
    const std::string homeProperty = HomePropertyWords(key);
    const std::string prefix = TablePrefix(type);
    OpenQueryInto(UI.CDSPrint, SettlementSheetSql(prefix, key, homeProperty));
    if (!HasSettlement("出院结算单")) return;
    OpenSettledFees(prefix, key);
    OpenQueryInto(UI.CDSTmp,
                  FLogin.ConnStyle == 1
                      ? " select FeeTypeCode,FeeTypeName from p_fylb where len(feetypecode)=2 order by FeeTypeCode "
                      : " select FeeTypeCode,FeeTypeName from p_fylb where length(feetypecode)=2 order by FeeTypeCode ");
    UI.RMReport2->ShowReport();
}

// A form of a stay that was never settled would print with its particulars and amounts blank.
bool TMainPrinting::HasSettlement(const char* form) const
{
    if (UI.CDSPrint->RecordCount() > 0) return true;
    FuncStorage->Alert(std::string("该住院登记没有出院结算记录，未打印") + form + "。请先办理出院结算。");
    return false;
}

// The names of the member's household property categories joined by "/", "一般农户" when the
// member has none or no record. A code inside another code matches both (1 inside 12).
std::string TMainPrinting::HomePropertyWords(const TRegistrationKey& key)
{
    const std::string memberCodes = OpenRows(" select HomeProperty from p_CbNhGrXx  where CoopMedCode=" +
                                             QuotedStr(key.CoopMedCode) + " and IDNo=" + key.SqlIDNo())
                                        ->FieldByName("HomeProperty")
                                        .AsString();
    if (memberCodes.empty()) return kOrdinaryHousehold;
    TClientDataSet* CDSHomeProperty = UI.CDSHomeProperty;
    OpenQueryInto(CDSHomeProperty, " select PropertyCode,PropertyName from p_HomeProperty ");
    std::string words;
    for (CDSHomeProperty->First(); !CDSHomeProperty->Eof(); CDSHomeProperty->Next())
        if (memberCodes.find(CDSHomeProperty->FieldByName("PropertyCode").AsString()) != std::string::npos)
            words += CDSHomeProperty->FieldByName("PropertyName").AsString() + "/";
    if (!words.empty()) words.pop_back();
    return words;
}

void TMainPrinting::OpenSettledFees(const std::string& prefix, const TRegistrationKey& key)
{
    OpenQueryInto(UI.CDSPrintFee, " select FeeTypeCode,Fee,CanFreeFee,FreeFee  from " + prefix + "_CbZyJsMxb " +
                                      KeyWhere(key, {.IDNoColumn = "IDNO"}));
}

// ---- compensation approval form

void TMainPrinting::PrintApprovalForm(TdxTreeList* list, int type)
{
    const TdxTreeListNode* node = list->FocusedNode();
    if (!node) return;
    UI.RMReport2->LoadFromFile(TemplatePath(kApprovalTemplate));
    const std::string prefix = TablePrefix(type);
    const TRegistrationKey key = RegistrationKeyOf(list, node);
    const std::string limitDef = codes::LimitDefWords(node->Strings(ColumnIndex(list, "LimitDef")));
    const std::string expressionsId = node->Strings(ColumnIndex(list, "ExpressionsID"));
    TClientDataSet expressions(nullptr);
    expressions.SetData(
        DataCtl->OpenSql(" select ExpressionsName from p_ZyBxGs where ExpressionsId = " + QuotedStr(expressionsId)));
    const std::string expressionsName = expressions.FieldByName("ExpressionsName").AsString();
    if (!GetFreeFee(key, type)) return;
    OpenQueryInto(UI.CDSPrint, ApprovalSettlementSql(prefix, key, limitDef, expressionsName, FPrintInfo));
    if (!HasSettlement("审批表")) return;
    OpenSettledFees(prefix, key);
    OpenQueryInto(UI.CDSTmp,
                  FLogin.ConnStyle == 1
                      ? " select FeeTypeCode,FeeTypeName from p_Fylb where Len(FeeTypeCode)=2 order by FeeTypeCode "
                      : " select FeeTypeCode,FeeTypeName from p_Fylb where Length(FeeTypeCode)=2 order by FeeTypeCode ");
    UI.RMReport2->ShowReport();
}

// ---- the fee-category variables of both forms

namespace {

void ApplyFilter(TClientDataSet* dataSet, const std::string& filter)
{
    dataSet->SetFiltered(false);
    dataSet->SetFilter(filter);
    dataSet->SetFiltered(true);
}

}  // namespace

// F + what + nn: the nn-th top-level fee category (in code order): FTYPEnn (any case after the
// F) its name; FCFeenn, FUFeenn, FTFeenn its settled amounts. A form has more category rows
// than a scheme may have categories: past the last one a row prints empty, so that the column
// still adds up to the total.
void TMainPrinting::RMReport2GetValue(const std::string& name, Variant& value)
{
    if (name.empty() || name[0] != 'F') return;
    TClientDataSet* CDSTmp = UI.CDSTmp;
    TClientDataSet* CDSPrintFee = UI.CDSPrintFee;
    const size_t digitsAt = name.size() < 2 ? 0 : name.size() - 2;
    const int ordinal = StrToInt(name.substr(digitsAt));
    if (ordinal > CDSTmp->RecordCount()) return;
    CDSTmp->First();
    CDSTmp->MoveBy(ordinal - 1);
    const std::string feeTypeCode = CDSTmp->FieldByName("FeeTypeCode").AsString();
    const std::string feeTypeName = CDSTmp->FieldByName("FeeTypeName").AsString();
    const std::string base = name.substr(0, digitsAt);
    if (UpperCase(base) == "FTYPE") {
        value = feeTypeName;
        return;
    }
    ApplyFilter(CDSPrintFee, "FeeTypeCode=" + QuotedStr(feeTypeCode));
    if (CDSPrintFee->RecordCount() == 0) return;
    CDSPrintFee->First();
    const double fee = CDSPrintFee->FieldByName("Fee").AsFloat();
    const double canFreeFee = CDSPrintFee->FieldByName("CanFreeFee").AsFloat();
    if (base == "FCFee") value = canFreeFee;
    else if (base == "FUFee") value = fee - canFreeFee;
    else if (base == "FTFee") value = fee;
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
