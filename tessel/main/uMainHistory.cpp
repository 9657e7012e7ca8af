// Tab 5, "历史制单查询": every bill of the login's institution, working and archived, with its
// status, and the registrations and review amounts of the focused bill. Read-only.
#include "common/Codes.h"
#include "dialogs/uDjOld.h"
#include "common/uGridFill.h"
#include "main/uMain.h"
#include "module/MHospTessel.h"
#include "platform/SysUtils.h"

namespace {

// Values of the bill nodes beyond the key (uBillTab.h): the bill's amounts, its table family
// and its status.
constexpr int kFee = 4;
constexpr int kCanFreeFee = 5;
constexpr int kCheckFee1 = 6;
constexpr int kCheckFee = 7;
constexpr int kType = 8;
constexpr int kCheckStatus = 9;

// The left name is a column of the history list, the right one a field of the registrations query.
// They differ where the list uses another spelling, such as ExpKind for ExpenseName and InterferIn
// for InterfaceIn. The row number column ID has no pair because the query returns no such field.
constexpr TColumnField kOldBillFields[] = {
    {"CoopMedCode", "CoopMedCode"}, {"IDNo", "IDNo"},
    {"DiagNo", "DiagNo"},           {"PatientName", "PatientName"},
    {"HouseHolder", "HouseHolder"}, {"Sex", "Sex"},
    {"Age", "Age"},                 {"ExpKind", "ExpenseName"},
    {"OrgCode", "OrgCode"},         {"InDate", "InDate"},
    {"IllCode", "IllCode"},         {"IllName", "IllName"},
    {"TotalFee", "TotalFee"},       {"CanFreeFee", "CanFreeFee"},
    {"FreeFee", "FreeFee"},         {"DoctName", "DoctorName"},
    {"InputerCode", "InputerCode"}, {"InputerName", "InputerName"},
    {"HospitalCode", "HospitalCode"}, {"HospitalName", "HospitalName"},
    {"InterferIn", "InterfaceIn"},  {"AreaCode", "AreaCode"},
    {"OutDate", "OutDate"},         {"DayCount", "DayCount"},
    {"PatientNo", "PatientNo"},     {"ExpressionsID", "ExpressionsID"},
    {"LimitDef", "LimitDef"},
};

// Comes back already quoted, so callers join it straight into SQL text and must not add quotes.
std::string LoginOrgCode() { return QuotedStr(FuncStorage->CustomParam("OrgCode").AsString()); }

// Both families' bills that cover at least one registration of their own family, one row per
// bill and family, Type telling the families apart.
std::string OldBillsSql()
{
    // The join only drops bills without registrations, and the grouping folds the rows it
    // multiplies: a bill with three registrations gives three joined rows and one result row.
    // Because of union all, a number present in both families stays as two rows, Type 1 and Type
    // 2. Style 126 cut to ten characters leaves the date alone, as in 2011-03-05.
    return std::string(" select * from (  select a.BillCode,a.BillName,a.BillNo,convert(varchar(10),WriteDate,126)"
                       " as WriteDate,CheckStatus,1 as Type,  a.Fee,a.CanFreeFee,a.CheckFee1,a.CheckFee "
                       " from o_CbZyZdb a,o_CbZyBxDj b  where a.BillCode=b.BillCode and a.BillNo=b.BillNo "
                       "   and a.BillCode=") +
           LoginOrgCode() +
           " group by a.BillCode,a.BillName,a.BillNo,a.WriteDate,CheckStatus,a.Fee,a.CanFreeFee,a.CheckFee1,a.CheckFee " +
           " union all " +
           " select a.BillCode,a.BillName,a.BillNo,convert(varchar(10),WriteDate,126) as WriteDate,CheckStatus,2 as Type, " +
           " a.Fee,a.CanFreeFee,a.CheckFee1,a.CheckFee " + " from s_CbZyZdb a,s_CbZyBxDj b " +
           " where a.BillCode=b.BillCode and a.BillNo=b.BillNo " + "   and a.BillCode=" + LoginOrgCode() +
           " group by a.BillCode,a.BillName,a.BillNo,a.WriteDate,CheckStatus,a.Fee,a.CanFreeFee,a.CheckFee1,a.CheckFee ) a" +
           " order by a.BillCode,a.BillNo desc ";
}

// The table name and SqlBillNo go into the text as they stand; only BillCode is quoted here.
std::string OldBillRegistrationsSql(const std::string& table, const TBillKey& bill)
{
    // Age is joined to its unit, so 35 and 岁 arrive as 35岁. The fees arrive as text with two
    // decimals. An ExpenseKind outside the five listed codes gives a null ExpenseName, since the
    // case has no else.
    return " select OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,Sex,"
           " cast(Age as varchar(100))+AgeUnit as Age,InDate,DayCount,OutDate,PatientNo,IllCode,IllName,"
           " Str(TotalFee,15,2) as TotalFee,Str(CanFreeFee,15,2) as CanFreeFee, Str(FreeFee,15,2) as FreeFee,"
           "DoctorName,CheckOneFee,Checkone,InterfaceIn,AreaCode, (case when CheckerCode1 is null then '2' else '1'"
           " end) as isCheck,InputerCode,InputerName,  (case ExpenseKind when '21' then '普通住院' when '22' then"
           " '单病种住院'     when '23' then '正常分娩住院' when '29' then '其他住院' when '90' then '其他' end) as"
           " ExpenseName,ExpressionsID,LimitDef from " +
           table + " where BillCode=" + QuotedStr(bill.BillCode) + " and BillNo=" + bill.SqlBillNo() + " order by OutDate ";
}

// The fill-in date with the status words, the amounts, the family and the status.
void AddHistoryValues(TdxTreeListNode& bill, TClientDataSet& row)
{
    // Needed twice: as words in the caption, and unchanged in kCheckStatus, where the double click
    // reads it.
    const std::string status = row.FieldByName("CheckStatus").AsString();
    bill.SetValues(kNodeCaption, row.FieldByName("WriteDate").AsString() + "【" + codes::CheckStatusWords(status) + "】");
    bill.SetValues(kFee, row.FieldByName("Fee").AsFloat());
    bill.SetValues(kCanFreeFee, row.FieldByName("CanFreeFee").AsFloat());
    bill.SetValues(kCheckFee1, row.FieldByName("CheckFee1").AsFloat());
    bill.SetValues(kCheckFee, row.FieldByName("CheckFee").AsFloat());
    bill.SetValues(kType, row.FieldByName("Type").AsString());
    bill.SetValues(kCheckStatus, status);
}

}  // namespace

void TfrmMain::RefreshOldOrgTree()
{
    // FSql must be set before each OpenQuery, which is handed only the dataset.
    FSql = OldBillsSql();
    OpenQuery(CDSOld);
    // CDSOld serves the tree and the list in turn. Each bill's values are therefore copied to its
    // node here, before the change handler reopens the dataset for registrations.
    FillBillTree(dxTLOldOrg, CDSOld, AddHistoryValues);
    dxTLOldOrgChangeNode(nullptr, nullptr, dxTLOldOrg->TopNode());
}

// The totals are the bill's own amounts, not sums over the rows.
void TfrmMain::dxTLOldOrgChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode* node)
{
    // Cleared before any return, so a missing node or an institution node leaves no amounts of the
    // previous bill on screen.
    edtOldNum->SetText("");
    for (TdxCurrencyEdit* total : {dxCEOldTotal, dxCEOldCan, dxCEOldOne, dxCEOldTwo}) total->SetValue(0);
    if (!node || !dxTLOldOrg->FocusedNode()) {
        TListUpdate update(dxTLOldBill);
        dxTLOldBill->ClearNodes();
        dxTLOldBill->SetPopupMenu(nullptr);
        return;
    }
    dxTLOldBill->SetPopupMenu(pMPrint);
    // Lives until the method returns, so the clearing, the early return below and the filling all
    // fall inside one update.
    TListUpdate update(dxTLOldBill);
    dxTLOldBill->ClearNodes();
    if (!IsBillNode(node)) return;
    // The stored Type picks the family, so a bill number used in both families still opens its own
    // registrations.
    const std::string table = codes::Table(codes::FamilyOfType(node->Strings(kType)), codes::kRegistrations);
    FSql = OldBillRegistrationsSql(table, BillKeyOf(node));
    OpenQuery(CDSOld);
    FillListFromDataSet(dxTLOldBill, CDSOld, kOldBillFields);
    // Counted from the filled list, unlike the four amounts, which AddHistoryValues put on the
    // node.
    edtOldNum->SetText(IntToStr(dxTLOldBill->Count()));
    dxCEOldTotal->SetValue(node->Values(kFee).AsFloat());
    dxCEOldCan->SetValue(node->Values(kCanFreeFee).AsFloat());
    dxCEOldOne->SetValue(node->Values(kCheckFee1).AsFloat());
    dxCEOldTwo->SetValue(node->Values(kCheckFee).AsFloat());
}

void TfrmMain::dxTLOldBillDblClick(TObject*)
{
    TdxTreeListNode* row = dxTLOldBill->FocusedNode();
    TdxTreeListNode* bill = dxTLOldOrg->FocusedNode();
    if (!row || !bill) return;
    // Family and status come from the tree's bill, because the registration rows carry neither;
    // hence both nodes must be focused.
    ShowDjOld(RegistrationKeyOf(dxTLOldBill, row), bill->Strings(kType), bill->Strings(kCheckStatus));
}
